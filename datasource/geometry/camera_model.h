#pragma once
// The camera models whose gravity data can level a picture, recognised from the device or model
// name a file carries, with the body axes of each and how far those axes can be trusted.
// `TAVIO_RS_LEVEL_BODY_AXES` lets a user try other axes for a model (read on every call).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datasource/geometry/body_axes.h"

namespace datasource {

enum class CameraModel : std::uint8_t { Max, Max2, OneX, OneX2, OneRs, X3, X4, X5, Unknown };
inline constexpr std::size_t kCameraModelCount = 9;

// "max", "max2", "onex", "onex2", "oners", "x3", "x4", "x5", "unknown".
std::string_view camera_model_key(CameraModel model);
inline std::uint8_t camera_model_index(CameraModel model) { return static_cast<std::uint8_t>(model); }
// The model of an index 0 to 8.
std::optional<CameraModel> camera_model_from_index(std::uint8_t index);

enum class LevelProvenance : std::uint8_t { Unmeasured, EnvOverride, MeasuredTwoAttitudes, MeasuredOneAttitude };

std::string_view level_provenance_label(LevelProvenance provenance);
// Whether panes without a choice of their own are levelled by default with such axes.
bool levelling_default_on(LevelProvenance provenance);

// Without a name "unknown"; otherwise the first of the known needles found in the name with
// its ASCII letters lower-cased.
CameraModel recognise_camera_model(const std::optional<std::string>& name);

struct LevellingDefaults {
  BodyAxes axes;
  LevelProvenance provenance = LevelProvenance::Unmeasured;
  friend bool operator==(const LevellingDefaults&, const LevellingDefaults&) = default;
};

inline constexpr std::string_view kBodyAxesEnv = "TAVIO_RS_LEVEL_BODY_AXES";

// The axes a model is levelled with: an override from `TAVIO_RS_LEVEL_BODY_AXES` when the
// variable gives this model one, else the measured table. Logs the override's complaints on
// every call and a summary line the first time in the process a model's defaults are computed.
LevellingDefaults levelling_defaults_for(CameraModel model);
// The same with the variable's text given (nothing: unset or not UTF-8), logging likewise.
LevellingDefaults levelling_defaults_for(CameraModel model, std::optional<std::string_view> env_text);

// The summary line (without the "[360] " tag) for a model's defaults.
std::string levelling_defaults_summary(CameraModel model, const LevellingDefaults& defaults);

struct BodyAxesEnvReading {
  std::optional<BodyAxes> axes;
  std::vector<std::string> messages;  // log lines without the "[360] " tag
};

// Reads the text of `TAVIO_RS_LEVEL_BODY_AXES`: entries separated by ",", each axes as text
// ("+Z+X+Y") or a candidate index, optionally preceded by a camera key and "=". The last valid
// entry for this model wins, else the last valid entry without a key.
BodyAxesEnvReading parse_body_axes_env(std::string_view text, CameraModel model);

}  // namespace datasource
