/*
 * Recognises a camera model from its name and gives its default levelling axes with their
 * provenance. Each model's row in a fixed table holds a key and an axis spec. An environment
 * variable may override that spec: its text is split into comma-separated entries, either bare or
 * keyed by a model key. The chosen defaults are logged once per model per process.
 */
#include "datasource/geometry/camera_model.h"

#include <algorithm>
#include <bitset>
#include <charconv>
#include <cstdlib>
#include <mutex>

#include <fmt/format.h>

#include "base/ascii_text.h"
#include "base/log.h"
#include "base/unicode_space.h"
#include "datasource/document/addresses.h"
#include "datasource/media/bytes.h"
#include "datasource/media/text.h"

namespace datasource {

namespace {

struct ModelRow {
  std::string_view key;
  std::string_view measured_axes;
  LevelProvenance provenance;
};

constexpr std::string_view kIdentity = "+X+Y+Z";

// Row i belongs to the CameraModel whose value is i: model_of_key casts the row index, and
// camera_model_key indexes by the enum value.
constexpr std::array<ModelRow, kCameraModelCount> kModels{{
    {"max", "-X-Z-Y", LevelProvenance::MeasuredTwoAttitudes},
    {"max2", "-X-Z-Y", LevelProvenance::MeasuredTwoAttitudes},
    {"onex", kIdentity, LevelProvenance::Unmeasured},
    {"onex2", kIdentity, LevelProvenance::Unmeasured},
    {"oners", "+Y-X+Z", LevelProvenance::MeasuredOneAttitude},
    {"x3", kIdentity, LevelProvenance::Unmeasured},
    {"x4", kIdentity, LevelProvenance::Unmeasured},
    {"x5", "-Y+X+Z", LevelProvenance::MeasuredTwoAttitudes},
    {"unknown", kIdentity, LevelProvenance::Unmeasured},
}};

struct Needle {
  std::string_view text;
  CameraModel model;
};

// Order matters: longer names of a family come before the names they contain.
constexpr std::array<Needle, 12> kNeedles{{
    {"insta360 one x2", CameraModel::OneX2},
    {"insta360 onex2", CameraModel::OneX2},
    {"insta360 oners", CameraModel::OneRs},
    {"insta360 one rs", CameraModel::OneRs},
    {"insta360 one2", CameraModel::OneX},
    {"insta360 onex", CameraModel::OneX},
    {"insta360 one x", CameraModel::OneX},
    {"insta360 x3", CameraModel::X3},
    {"insta360 x4", CameraModel::X4},
    {"insta360 x5", CameraModel::X5},
    {"max2", CameraModel::Max2},
    {"gopro max", CameraModel::Max},
}};

std::optional<CameraModel> model_of_key(std::string_view key) {
  for (std::size_t i = 0; i < kModels.size(); ++i) {
    if (kModels[i].key == key) return static_cast<CameraModel>(i);
  }
  return std::nullopt;
}

// Digits only, with one optional leading "+", that fit in 64 bits.
std::optional<std::uint64_t> parse_index(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // from_chars does not accept a leading '+', so the sign is removed first. A lone "+" is left
  // empty and fails. Signs, spaces and other characters are refused before parsing.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A digit string above 2^64 - 1 gives result_out_of_range and fails here.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<BodyAxes> parse_axes_value(std::string_view value) {
  // An all-digit value is only ever read as a candidate index. For example, "30" fails instead of
  // being tried as a spec, and "5" gives all_body_axes()[5].
  if (const auto index = parse_index(value)) {
    if (*index >= kBodyAxesCount) return std::nullopt;
    return all_body_axes()[*index];
  }
  return BodyAxes::parse(value);
}

std::string all_keys() {
  std::string out;
  for (const auto& row : kModels) {
    if (!out.empty()) out += ' ';
    out += row.key;
  }
  return out;
}

std::optional<std::string> body_axes_env_text() {
  // getenv needs a NUL-terminated name, so the name is copied into a std::string.
  const char* raw = std::getenv(std::string(kBodyAxesEnv).c_str());
  if (raw == nullptr) return std::nullopt;
  const std::string_view bytes(raw);
  return utf8_strict(ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace

std::string_view camera_model_key(CameraModel model) {
  // The modulo keeps any out-of-range enum value inside the table.
  return kModels[static_cast<std::size_t>(model) % kModels.size()].key;
}

std::optional<CameraModel> camera_model_from_index(std::uint8_t index) {
  if (index >= kCameraModelCount) return std::nullopt;
  return static_cast<CameraModel>(index);
}

std::string_view level_provenance_label(LevelProvenance provenance) {
  switch (provenance) {
    case LevelProvenance::Unmeasured: return "UNMEASURED placeholder (identity)";
    case LevelProvenance::EnvOverride: return "env override (a sweep, NOT a measurement)";
    case LevelProvenance::MeasuredTwoAttitudes: return "measured against pixels at two attitudes";
    case LevelProvenance::MeasuredOneAttitude: return "measured against pixels at ONE attitude (provisional)";
  }
  // Reached only for a value outside the four enumerators.
  return "";
}

bool levelling_default_on(LevelProvenance provenance) {
  // EnvOverride and Unmeasured default to off, so a swept override never switches levelling on by
  // itself.
  return provenance == LevelProvenance::MeasuredTwoAttitudes || provenance == LevelProvenance::MeasuredOneAttitude;
}

CameraModel recognise_camera_model(const std::optional<std::string>& name) {
  if (!name) return CameraModel::Unknown;
  const std::string lower = base::ascii_lower(*name);
  // The lower-cased name is searched for each needle as a substring, and the first hit wins. For
  // example, "GoPro MAX2" matches "max2" before "gopro max".
  for (const auto& needle : kNeedles) {
    if (lower.find(needle.text) != std::string::npos) return needle.model;
  }
  return CameraModel::Unknown;
}

BodyAxesEnvReading parse_body_axes_env(std::string_view text, CameraModel model) {
  BodyAxesEnvReading reading;
  std::optional<BodyAxes> keyed, unkeyed;
  std::size_t start = 0;
  // The <= lets the piece after the last comma be read. Empty text yields one empty entry, which
  // is skipped. Each piece is trimmed and empty ones are skipped.
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string_view entry = base::trim_unicode_white_space(text.substr(start, comma - start));
    start = comma + 1;
    if (entry.empty()) continue;

    std::optional<std::string> key;
    std::string_view value = entry;
    if (const auto equals = entry.find('='); equals != std::string_view::npos) {
      // Keys are lower-cased, so "X5=..." matches the key "x5".
      key = base::ascii_lower(base::trim_unicode_white_space(entry.substr(0, equals)));
      value = base::trim_unicode_white_space(entry.substr(equals + 1));
    }
    // The value is checked before the key, so a bad value is reported even under another model's
    // key.
    const auto axes = parse_axes_value(value);
    if (!axes) {
      reading.messages.push_back(fmt::format(
          "{}: entry {} is not a right-handed axis spec (e.g. +Z+X+Y) or a candidate index 0..{} — ignored",
          kBodyAxesEnv, quoted_text(entry), kBodyAxesCount - 1));
      continue;
    }
    // Within each kind, a later entry replaces an earlier one. Known keys of other models are
    // dropped without a message.
    if (!key) {
      unkeyed = axes;
    } else if (*key == camera_model_key(model)) {
      keyed = axes;
    } else if (!model_of_key(*key)) {
      reading.messages.push_back(fmt::format("{}: {} is not a camera key ({}) — ignored", kBodyAxesEnv,
                                             quoted_text(*key), all_keys()));
    }
  }
  // A keyed entry wins whatever its position. For an X5 model, "+Z+X+Y, x5=-Y+X+Z" gives -Y+X+Z.
  reading.axes = keyed ? keyed : unkeyed;
  return reading;
}

std::string levelling_defaults_summary(CameraModel model, const LevellingDefaults& defaults) {
  return fmt::format("levelling: {} body axes = {} [{}] — levelling defaults {} — sweep with {}",
                     camera_model_key(model), defaults.axes.to_spec(), level_provenance_label(defaults.provenance),
                     levelling_default_on(defaults.provenance) ? "ON" : "OFF", kBodyAxesEnv);
}

LevellingDefaults levelling_defaults_for(CameraModel model, std::optional<std::string_view> env_text) {
  LevellingDefaults defaults;
  std::optional<BodyAxes> overridden;
  if (env_text) {
    auto reading = parse_body_axes_env(*env_text, model);
    // Parse messages are logged on every call, not only on the first call for a model.
    for (const auto& message : reading.messages) base::log("360", "{}", message);
    overridden = reading.axes;
  }
  if (overridden) {
    defaults = {*overridden, LevelProvenance::EnvOverride};
  } else {
    const auto& row = kModels[static_cast<std::size_t>(model) % kModels.size()];
    // If the table's spec fails to parse, identity is used instead.
    defaults = {BodyAxes::parse(row.measured_axes).value_or(BodyAxes{}), row.provenance};
  }

  // The bitset is shared by all calls and threads, so the lock makes only one caller see each
  // model as first. The log line itself is written outside the lock.
  static std::mutex reported_mutex;
  static std::bitset<kCameraModelCount> reported;
  bool first = false;
  {
    std::lock_guard lock(reported_mutex);
    const std::size_t index = static_cast<std::size_t>(model) % kCameraModelCount;
    first = !reported.test(index);
    reported.set(index);
  }
  if (first) base::log("360", "{}", levelling_defaults_summary(model, defaults));
  return defaults;
}

LevellingDefaults levelling_defaults_for(CameraModel model) {
  // The environment is read again on every call, so later changes to the variable take effect.
  const auto text = body_axes_env_text();
  return levelling_defaults_for(model, text ? std::optional<std::string_view>(*text) : std::nullopt);
}

}  // namespace datasource
