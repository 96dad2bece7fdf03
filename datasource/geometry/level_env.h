#pragma once
// The environment switches of horizon levelling, each read once per process at first use:
// `TAVIO_RS_LEVEL` forces the horizon of every pane on or off, `TAVIO_RS_LEVEL_TAU_S` sets the
// damping time constant. A bad value is reported once on standard error and ignored.

#include <optional>
#include <string>
#include <string_view>

namespace datasource {

inline constexpr std::string_view kLevelEnv = "TAVIO_RS_LEVEL";
inline constexpr std::string_view kLevelTauEnv = "TAVIO_RS_LEVEL_TAU_S";
inline constexpr double kDefaultLevelTau = 1.0;

struct LevelOverrideReading {
  std::optional<bool> forced;          // true: every pane levelled, false: none
  std::optional<std::string> message;  // the log line, without the "[360] " tag
};

// The value of `TAVIO_RS_LEVEL` (nothing: unset or not UTF-8). After trimming, exactly "1",
// "true", "on", "yes" force on and "0", "false", "off", "no" force off; other case is not read.
LevelOverrideReading parse_level_override(std::optional<std::string_view> value);

struct LevelTauReading {
  double tau = kDefaultLevelTau;
  std::optional<std::string> message;
};

// The value of `TAVIO_RS_LEVEL_TAU_S`: a decimal number in (0, 60] seconds after trimming.
LevelTauReading parse_level_tau(std::optional<std::string_view> value);

// The process-wide values, read and reported on the first call.
std::optional<bool> read_level_override();
double read_level_tau();

}  // namespace datasource
