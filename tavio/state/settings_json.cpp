/*
 * Converts the application settings and their parts to and from JSON. OverlayScale is externally
 * tagged: the word "Auto", or {"Fixed": factor}. ValueSampling is tagged by its "mode" member,
 * with "secs" only for damped, and has a hand-written reader for both the object form and a
 * positional array. BoatPalette and AppSettings read through read_record with every member
 * optional.
 */
#include "tavio/state/settings_json.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "tavio/state/value_readers.h"
#include "tavio/state/record_form.h"

namespace base::json {

template <>
std::string record_expectation<present::BoatPalette>() {
  return "struct BoatPalette";
}
template <>
auto record_members<present::BoatPalette>() {
  // slots may be absent, reading as the default slot list.
  return std::make_tuple(with_default("slots", &present::BoatPalette::slots));
}

template <>
std::string record_expectation<present::AppSettings>() {
  return "struct AppSettings";
}
template <>
auto record_members<present::AppSettings>() {
  using present::AppSettings;
  // Each member is optional: an absent one becomes the automatic scale, interpolated sampling or
  // the default palette.
  return std::make_tuple(with_default("overlay_scale", &AppSettings::overlay_scale, present::OverlayScale::automatic()),
                         with_default("value_sampling", &AppSettings::value_sampling,
                                      present::ValueSampling::interpolated()),
                         with_default("boat_colors", &AppSettings::boat_colors));
}

}  // namespace base::json

namespace tavio::state {
namespace {

using base::json::TextSource;

// Index 0 is Auto and 1 is Fixed; read_overlay_scale tests these indices.
constexpr std::array<std::string_view, 2> kScaleWords{"Auto", "Fixed"};
// Index 0 is interpolated, 1 damped and any other last, matching the switch in sampling_for.
constexpr std::array<std::string_view, 3> kSamplingWords{"interpolated", "damped", "last"};
constexpr std::string_view kSamplingExpectation = "internally tagged enum ValueSampling";

// The sampling kind from its word, the damped window taken from `secs` when it is needed.
template <class Secs>
present::ValueSampling sampling_for(std::size_t kind, Secs&& secs) {
  // secs is called only for the damped kind, so its checks run only when a window is needed. For
  // example, {"mode":"last","secs":1,"secs":2} reads without error.
  switch (kind) {
    case 0: return present::ValueSampling::interpolated();
    case 1: return present::ValueSampling::damped(secs());
    default: return present::ValueSampling::last();
  }
}

double secs_from(const base::json::JsonValue& v) {
  // A non-number secs fails only here, once the mode has turned out to be damped.
  if (!v.is_number()) base::json::fail_invalid_type(base::json::describe(v), base::json::kExpectF64);
  return v.as_double();
}

}  // namespace

JsonValue write_overlay_scale(const present::OverlayScale& scale) {
  // A fixed scale is written as {"Fixed": factor}, with a factor that is not finite written as
  // 1.0; otherwise the bare word "Auto".
  if (auto factor = scale.fixed_factor()) {
    JsonObject o;
    put(o, "Fixed", f32_or(*factor, 1.0f));
    return o;
  }
  return JsonValue("Auto");
}

JsonValue write_value_sampling(const present::ValueSampling& sampling) {
  JsonObject o;
  if (const auto* damped = std::get_if<present::ValueSampling::Damped>(&sampling.mode)) {
    put(o, "mode", "damped");
    // A damped window that is not finite is written as 3 seconds.
    put(o, "secs", f64_or(damped->secs, 3.0));
  } else {
    // Any mode that is neither Damped nor Last is written as interpolated.
    put(o, "mode", std::holds_alternative<present::ValueSampling::Last>(sampling.mode) ? "last" : "interpolated");
  }
  return o;
}

JsonValue write_boat_palette(const present::BoatPalette& palette) {
  JsonArray slots;
  // An empty slot is written as JSON null, so later slots keep their positions.
  for (const auto& slot : palette.slots) slots.push_back(slot ? text_value(*slot) : JsonValue());
  JsonObject o;
  put(o, "slots", std::move(slots));
  return o;
}

JsonValue write_app_settings(const present::AppSettings& settings) {
  JsonObject o;
  put(o, "overlay_scale", write_overlay_scale(settings.overlay_scale));
  put(o, "value_sampling", write_value_sampling(settings.value_sampling));
  put(o, "boat_colors", write_boat_palette(settings.boat_colors));
  return o;
}

present::OverlayScale read_overlay_scale(TextSource& s) {
  present::OverlayScale out;
  read_tagged(
      s, kScaleWords, "enum OverlayScale",
      [&](std::size_t word) {
        // Fixed as a bare word is rejected because it needs a factor; Auto is accepted as a bare
        // word or with a unit body.
        if (word == 1) base::json::fail_invalid_type("unit variant", "newtype variant");
        out = present::OverlayScale::automatic();
      },
      [&](std::size_t word, TextSource& v) {
        if (word == 0) {
          read_unit_value(v);
          out = present::OverlayScale::automatic();
        } else {
          out = present::OverlayScale::fixed(base::json::JsonReader<float>::read(v));
        }
      });
  return out;
}

// Tagged by its "mode" member, which may stand anywhere: the other members wait until the
// mode is known, and only a damped sampling reads its "secs".
present::ValueSampling read_value_sampling(TextSource& s) {
  present::ValueSampling out;
  s.read_struct(
      kSamplingExpectation,
      [&](TextSource::MapAccess& map) {
        // The mode and every raw secs value are collected first; a repeated secs is reported only
        // if the damped kind needs it.
        std::optional<std::size_t> kind;
        std::vector<base::json::JsonValue> secs;
        std::string_view key;
        while (map.next_key(key)) {
          if (key == "mode") {
            // A second mode member fails at once, whatever kind it names.
            if (kind) base::json::fail_duplicate_field("mode");
            map.read_value([&](TextSource& v) { kind = v.positioned([&] { return word_index(v.read_string(), kSamplingWords); }); });
          } else if (key == "secs") {
            map.read_value([&](TextSource& v) { secs.push_back(v.read_any()); });
          } else {
            // Members other than mode and secs are skipped.
            map.skip_value();
          }
        }
        if (!kind) base::json::fail_missing_field("mode");
        out = sampling_for(*kind, [&] {
          if (secs.empty()) base::json::fail_missing_field("secs");
          if (secs.size() > 1) base::json::fail_duplicate_field("secs");
          return secs_from(secs.front());
        });
      },
      [&](TextSource::SeqAccess& seq) {
        // Array form: the mode word comes first, then, only for damped, one number for secs.
        if (!seq.next()) base::json::fail_missing_field("mode");
        std::size_t kind = 0;
        seq.read([&](TextSource& v) { kind = v.positioned([&] { return word_index(v.read_string(), kSamplingWords); }); });
        out = sampling_for(kind, [&] {
          // A damped array with no second element fails as a length error.
          if (!seq.next()) base::json::fail_invalid_length(1, "tuple variant ValueSampling::Damped with 1 element");
          double secs = 0;
          seq.read([&](TextSource& v) { secs = base::json::JsonReader<double>::read(v); });
          return secs;
        });
      });
  return out;
}

present::BoatPalette read_boat_palette(TextSource& s) { return read_record<present::BoatPalette>(s); }
present::AppSettings read_app_settings(TextSource& s) { return read_record<present::AppSettings>(s); }

}  // namespace tavio::state
