/*
 * Builds the time-zone menu. build_zone_choices assembles labeled rows through add_zone_choice,
 * which merges duplicates. zone_reference_time fixes the wall time at which zone_offset_at reads
 * each offset in seconds. A search normalizes the filter with zone_search_text and parses a
 * possible offset with offset_query_of. It then tests every database zone with
 * zone_matches_filter. common_zone_list orders the fixed common zones by offset and skips those
 * the choices already offer.
 */
#include "present/media_window/zone_search.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>

#include "base/time/utc.h"
#include "base/time/zones.h"
#include "base/unicode_space.h"
#include "present/media_window/media_cell_texts.h"

namespace present {
namespace {

// An empty string is not all digits, so a filter like "+:30", whose hours part is empty, comes out
// malformed.
bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Callers pass at most four digits, so the value cannot overflow.
std::uint32_t digits_value(std::string_view text) {
  std::uint32_t value = 0;
  for (char c : text) value = value * 10 + static_cast<std::uint32_t>(c - '0');
  return value;
}

OffsetQuery malformed() { return {OffsetQuery::Kind::Malformed, false, std::nullopt, std::nullopt}; }

}  // namespace

// The known flag is computed once, when a name is first inserted. Labels merge only when both are
// non-empty, so UTC's empty label never gains others. Example: "Europe/Berlin" added as "This
// selection" and then as "Event zone" gives one row labeled "This selection, Event zone".
void add_zone_choice(std::vector<ZoneChoice>& choices, std::string_view name, std::string_view label) {
  const auto same = std::find_if(choices.begin(), choices.end(), [&](const ZoneChoice& c) { return c.name == name; });
  if (same == choices.end()) {
    choices.push_back({std::string(name), std::string(label), base::is_known_time_zone(name)});
    return;
  }
  if (!same->label.empty() && !label.empty()) same->label += ", " + std::string(label);
}

std::vector<ZoneChoice> build_zone_choices(const std::vector<std::optional<std::string>>& selected_zones,
                                           const ZoneChoiceContext& context) {
  std::vector<ZoneChoice> choices;
  // An empty selection yields no rows at all, not even UTC.
  if (selected_zones.empty()) return choices;
  std::vector<std::string> own;
  for (const std::optional<std::string>& zone : selected_zones) {
    // Absent zones are skipped. The selection's own zones are kept even when unknown, while every
    // later source is filtered through is_known_time_zone.
    if (zone && std::find(own.begin(), own.end(), *zone) == own.end()) own.push_back(*zone);
  }
  for (const std::string& zone : own) add_zone_choice(choices, zone, "This selection");
  if (context.event_zone && base::is_known_time_zone(*context.event_zone)) {
    add_zone_choice(choices, *context.event_zone, "Event zone");
  }
  if (context.system_zone && base::is_known_time_zone(*context.system_zone)) {
    add_zone_choice(choices, *context.system_zone, "This computer");
  }
  std::vector<std::pair<std::string, std::size_t>> used;
  for (const auto& entry : context.zones_in_use) {
    if (base::is_known_time_zone(entry.first)) used.push_back(entry);
  }
  // Orders by file count descending, then by name ascending; stable_sort keeps equal entries in
  // their input order.
  std::stable_sort(used.begin(), used.end(), [](const auto& a, const auto& b) {
    return std::tie(b.second, a.first) < std::tie(a.second, b.first);
  });
  // Zones already in the list still use up one of the four places; they only merge their label
  // into the existing row.
  for (std::size_t i = 0; i < used.size() && i < 4; ++i) {
    const std::size_t count = used[i].second;
    add_zone_choice(choices, used[i].first,
                    count == 1 ? std::string("Used by 1 file") : "Used by " + std::to_string(count) + " files");
  }
  add_zone_choice(choices, "UTC", "");
  std::size_t recent = 0;
  // Only known zones count toward the three. A recent zone already present counts too, and only
  // gains the "Recent" label.
  for (const std::string& zone : context.recent_zones) {
    if (recent == 3) break;
    if (!base::is_known_time_zone(zone)) continue;
    add_zone_choice(choices, zone, "Recent");
    ++recent;
  }
  return choices;
}

// The UTC components' month is one lower than PlacingTime's, hence the +1. A non-finite now, or
// one the conversion rejects, leaves the default PlacingTime with year 1970.
PlacingTime zone_reference_time(const std::optional<PlacingTime>& reference, double now) {
  if (reference) return *reference;
  PlacingTime wall;
  wall.year = 1970;
  const std::optional<base::TimeComponents> utc =
      std::isfinite(now) ? base::utc_components_from_unix_time(now) : std::nullopt;
  if (!utc) return wall;
  wall.year = static_cast<std::int32_t>(utc->year);
  wall.month = utc->month + 1;
  wall.day = utc->date;
  wall.hour = utc->hour;
  wall.minute = utc->minute;
  wall.second = utc->second;
  return wall;
}

// The reference's local fields are read as wall time in the zone, end_shift is subtracted, and the
// zone's offset is taken at that instant. Any step that fails yields none.
std::optional<std::int32_t> zone_offset_at(std::string_view zone, const PlacingTime& reference) {
  const std::optional<double> wall = base::unix_time_from_local_components(
      reference.year, reference.month, reference.day, reference.hour, reference.minute, reference.second, 0, zone);
  if (!wall) return std::nullopt;
  const double instant = *wall - reference.end_shift;
  if (!std::isfinite(instant)) return std::nullopt;
  return base::utc_offset_in_zone(instant, zone);
}

std::string zone_search_text(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '_') c = ' ';
  }
  return out;
}

// Expects text already lower-cased, as search_zones passes it. Blanks are dropped, so "utc + 5"
// parses like "+5". A filter not starting with a sign after an optional gmt/utc prefix is a plain
// name search (Kind None). Without a colon, one or two digits are hours and three or four end in
// two minute digits: "+530" and "+0530" both give 5 h 30 min. "+5:" leaves minutes unset, so any
// minutes match. Minutes over 59 are malformed; hours are not bounded.
OffsetQuery offset_query_of(std::string_view name_query) {
  std::string compact;
  for (char c : name_query) {
    if (c != ' ') compact += c;
  }
  std::string_view rest = compact;
  if (rest.starts_with("gmt") || rest.starts_with("utc")) rest.remove_prefix(3);
  if (rest.empty() || (rest.front() != '+' && rest.front() != '-')) return {};
  OffsetQuery query;
  query.negative = rest.front() == '-';
  rest.remove_prefix(1);
  if (rest.empty()) {
    query.kind = OffsetQuery::Kind::SignOnly;
    return query;
  }
  std::string_view hours;
  std::string_view minutes;
  if (const std::size_t colon = rest.find(':'); colon != std::string_view::npos) {
    hours = rest.substr(0, colon);
    minutes = rest.substr(colon + 1);
    if (!all_digits(hours) || hours.size() > 2) return malformed();
    if (!minutes.empty() && (!all_digits(minutes) || minutes.size() > 2)) return malformed();
  } else {
    if (!all_digits(rest) || rest.size() > 4) return malformed();
    const std::size_t hour_digits = rest.size() <= 2 ? rest.size() : rest.size() - 2;
    hours = rest.substr(0, hour_digits);
    minutes = rest.substr(hour_digits);
  }
  query.kind = OffsetQuery::Kind::Offset;
  query.hours = digits_value(hours);
  if (!minutes.empty()) {
    query.minutes = digits_value(minutes);
    if (*query.minutes > 59) return malformed();
  }
  return query;
}

// A zero offset matches either sign. An unset hours or minutes part matches anything, so SignOnly
// matches every zone of that sign. Example: "+5:30" against Asia/Kolkata's 19800 s gives
// 19800/3600 = 5 and 19800/60 % 60 = 30, which matches.
bool zone_matches_filter(std::string_view zone, std::string_view name_query, const OffsetQuery& query,
                         const PlacingTime& reference) {
  switch (query.kind) {
    case OffsetQuery::Kind::None:
      return name_query.empty() || zone_search_text(zone).find(name_query) != std::string::npos;
    case OffsetQuery::Kind::Malformed: return false;
    case OffsetQuery::Kind::SignOnly:
    case OffsetQuery::Kind::Offset: break;
  }
  const std::optional<std::int32_t> offset = zone_offset_at(zone, reference);
  if (!offset) return false;
  if (*offset != 0 && (*offset < 0) != query.negative) return false;
  // Widening to 64 bits before taking the absolute value keeps the most negative 32-bit offset
  // from overflowing.
  const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(*offset));
  if (query.hours && *query.hours != magnitude / 3600) return false;
  if (query.minutes && *query.minutes != magnitude / 60 % 60) return false;
  return true;
}

std::vector<std::string> search_zones(std::string_view filter, const PlacingTime& reference) {
  // One trimmed, normalized string serves as both the name query and the source of the offset
  // query.
  const std::string name_query = zone_search_text(base::trim_unicode_white_space(filter));
  const OffsetQuery query = offset_query_of(name_query);
  std::vector<std::string> found;
  if (query.kind == OffsetQuery::Kind::Malformed) return found;
  for (const std::string& zone : base::time_zone_names()) {
    if (zone_matches_filter(zone, name_query, query, reference)) found.push_back(zone);
  }
  return found;
}

// The choice check is an exact name comparison. Sorting the (offset, name) pairs breaks offset
// ties by name.
std::vector<std::string> common_zone_list(const PlacingTime& reference, const std::vector<ZoneChoice>& choices) {
  std::vector<std::pair<std::optional<std::int32_t>, std::string>> rows;
  for (std::string_view zone : kCommonZones) {
    const bool offered = std::any_of(choices.begin(), choices.end(), [&](const ZoneChoice& c) { return c.name == zone; });
    if (!offered) rows.emplace_back(zone_offset_at(zone, reference), std::string(zone));
  }
  // An absent offset orders before every offset.
  std::sort(rows.begin(), rows.end());
  std::vector<std::string> names;
  names.reserve(rows.size());
  for (auto& row : rows) names.push_back(std::move(row.second));
  return names;
}

// Without an offset, only the label is returned, which may be empty. Label and offset are joined
// by two blanks.
std::string zone_row_right_text(std::optional<std::int32_t> offset, std::string_view label) {
  if (!offset) return std::string(label);
  if (label.empty()) return format_utc_offset(*offset);
  return std::string(label) + "  " + format_utc_offset(*offset);
}

// Example: a 1000-point screen gives 650; a 400-point screen gives 260, raised to 320.
float zone_list_max_height(float screen_height) { return std::clamp(screen_height * 0.65f, 320.0f, 900.0f); }

}  // namespace present
