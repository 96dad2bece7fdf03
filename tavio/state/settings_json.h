/*
 * Declares the JSON writers and readers for AppSettings and each of its members. It also registers
 * the readers as base::json::JsonReader specialisations, so base::json can read these types
 * wherever they appear as members, including AppSettings' own overlay_scale, value_sampling and
 * boat_colors. Each specialisation only forwards to the matching read_ function.
 */
#pragma once
// The stored form of the application settings and of each of their members.

#include "base/json/record.h"
#include "present/app_settings.h"
#include "tavio/state/json_text.h"

namespace tavio::state {

JsonValue write_overlay_scale(const present::OverlayScale& scale);
JsonValue write_value_sampling(const present::ValueSampling& sampling);
JsonValue write_boat_palette(const present::BoatPalette& palette);
JsonValue write_app_settings(const present::AppSettings& settings);

present::OverlayScale read_overlay_scale(base::json::TextSource& s);
present::ValueSampling read_value_sampling(base::json::TextSource& s);
present::BoatPalette read_boat_palette(base::json::TextSource& s);
present::AppSettings read_app_settings(base::json::TextSource& s);

}  // namespace tavio::state

namespace base::json {

// Forwards to read_overlay_scale, which accepts the word "Auto" or a "Fixed" object holding a
// float.
template <>
struct JsonReader<present::OverlayScale> {
  static present::OverlayScale read(TextSource& s) { return tavio::state::read_overlay_scale(s); }
};
template <>
struct JsonReader<present::ValueSampling> {
  // Forwards to the hand-written reader, not read_record, because ValueSampling is tagged by its
  // "mode" member.
  static present::ValueSampling read(TextSource& s) { return tavio::state::read_value_sampling(s); }
};
template <>
struct JsonReader<present::BoatPalette> {
  static present::BoatPalette read(TextSource& s) { return tavio::state::read_boat_palette(s); }
};
template <>
struct JsonReader<present::AppSettings> {
  static present::AppSettings read(TextSource& s) { return tavio::state::read_app_settings(s); }
};

}  // namespace base::json
