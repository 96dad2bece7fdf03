/*
 * Reads the levelling environment variables. parse_level_override maps on/off words to a forced
 * setting, and parse_level_tau accepts a damping time constant in (0, 60] seconds; each also
 * returns a log message. read_level_override and read_level_tau read their variable through
 * env_text on the first call only, log the message then, and keep the result in a function-local
 * static for the rest of the process.
 */
#include "datasource/geometry/level_env.h"

#include <array>
#include <charconv>
#include <cstdlib>

#include <fmt/format.h>

#include "base/log.h"
#include "base/unicode_space.h"
#include "datasource/document/addresses.h"
#include "datasource/media/bytes.h"
#include "datasource/media/text.h"

namespace datasource {

namespace {

// Matched exactly after trimming, so case matters: "TRUE" is neither on nor off and logs the
// ignored message.
constexpr std::array<std::string_view, 4> kOnWords{"1", "true", "on", "yes"};
constexpr std::array<std::string_view, 4> kOffWords{"0", "false", "off", "no"};

bool one_of(std::string_view text, const std::array<std::string_view, 4>& words) {
  for (auto w : words) {
    if (text == w) return true;
  }
  return false;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number: an optional sign, digits with an optional fraction (or a fraction alone),
// an optional exponent. "inf" and "nan" are no time constants and are not read.
std::optional<double> parse_decimal(std::string_view text) {
  std::size_t pos = 0;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
  const std::size_t number_start = pos;
  std::size_t digits = 0;
  while (pos < text.size() && is_digit(text[pos])) ++pos, ++digits;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    while (pos < text.size() && is_digit(text[pos])) ++pos, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    const std::size_t exponent_start = pos;
    while (pos < text.size() && is_digit(text[pos])) ++pos;
    // An exponent marker needs digits after it, so "1e" and "1e+" are rejected.
    if (pos == exponent_start) return std::nullopt;
  }
  // Trailing text such as "5s" rejects the whole value.
  if (pos != text.size()) return std::nullopt;
  // from_chars takes no leading "+". A number out of the double range is far outside (0, 60].
  const std::string_view unsigned_part = text.substr(number_start);
  double value = 0;
  const auto [end, error] = std::from_chars(unsigned_part.data(), unsigned_part.data() + unsigned_part.size(), value);
  if (error != std::errc() || end != unsigned_part.data() + unsigned_part.size()) return std::nullopt;
  // The sign removed before from_chars is put back. "-0" gives -0.0, which the range check in
  // parse_level_tau rejects.
  return text.front() == '-' ? -value : value;
}

std::optional<std::string> env_text(std::string_view name) {
  const char* raw = std::getenv(std::string(name).c_str());
  if (raw == nullptr) return std::nullopt;
  const std::string_view bytes(raw);
  // The strict UTF-8 result is passed on as is, so a value it yields nothing for is read like an
  // unset variable.
  return utf8_strict(ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::string_view> as_view(const std::optional<std::string>& text) {
  return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

}  // namespace

LevelOverrideReading parse_level_override(std::optional<std::string_view> value) {
  LevelOverrideReading reading;
  // Unset gives neither a forced value nor a message.
  if (!value) return reading;
  const std::string_view trimmed = base::trim_unicode_white_space(*value);
  // A value of only white space is treated like unset, with no message.
  if (trimmed.empty()) return reading;
  if (one_of(trimmed, kOnWords)) {
    reading.forced = true;
    reading.message = fmt::format(
        "{}: levelling forced ON for every pane, including cameras whose body axes are UNMEASURED", kLevelEnv);
  } else if (one_of(trimmed, kOffWords)) {
    reading.forced = false;
    reading.message = fmt::format("{}: levelling forced OFF for every pane (the unlevelled baseline)", kLevelEnv);
  } else {
    reading.message = fmt::format(
        "{}={} is not on/off (1|true|on|yes / 0|false|off|no) — ignored, levelling follows the per-model default",
        kLevelEnv, quoted_text(trimmed));
  }
  return reading;
}

LevelTauReading parse_level_tau(std::optional<std::string_view> value) {
  LevelTauReading reading;
  if (!value) return reading;
  const auto tau = parse_decimal(base::trim_unicode_white_space(*value));
  // 0 and negatives are rejected and 60 is accepted: "0.5" gives 0.5 s, while "61" or "abc" logs
  // the ignored message.
  if (tau && *tau > 0 && *tau <= 60) {
    reading.tau = *tau;
    reading.message = fmt::format("levelling damping time constant {} s (override)", *tau);
  } else {
    // The message quotes the value before trimming.
    reading.message = fmt::format("{}={} is not a time constant in 0..=60 s — ignored", kLevelTauEnv,
                                  quoted_text(*value));
  }
  return reading;
}

std::optional<bool> read_level_override() {
  // Evaluated on the first call only, so later changes to the variable are not seen and the
  // message is logged at most once.
  static const std::optional<bool> forced = [] {
    const auto reading = parse_level_override(as_view(env_text(kLevelEnv)));
    if (reading.message) base::log("360", "{}", *reading.message);
    return reading.forced;
  }();
  return forced;
}

double read_level_tau() {
  static const double tau = [] {
    const auto reading = parse_level_tau(as_view(env_text(kLevelTauEnv)));
    if (reading.message) base::log("360", "{}", *reading.message);
    // An unset or rejected value leaves LevelTauReading's default tau.
    return reading.tau;
  }();
  return tau;
}

}  // namespace datasource
