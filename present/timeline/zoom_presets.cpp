// The view presets of a timeline: all races, or one race with some room around it.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/time/zones.h"
#include "present/timeline/timeline_model.h"

namespace present {
namespace {

// Both ends must lie within 2 % of the range's length, at least 1 s: range 0..1000 allows 20 s at
// each end.
bool view_matches(double a, double b, double r0, double r1) {
  double tol = std::max(0.02 * (r1 - r0), 1.0);
  return std::fabs(a - r0) <= tol && std::fabs(b - r1) <= tol;
}

}  // namespace

// Race numbers count from 1. A race gets at least 1 s of length and 5 % padding, at least 1 s:
// race 1000..1600 gives 970..1630, fitted into the data span.
std::optional<TimelineView> TimelineModel::race_zoom_range(std::size_t race_number) const {
  if (race_number == 0 || race_number > races.size()) return std::nullopt;
  const TimelineRace& race = races[race_number - 1];
  double s = race.start;
  double e = std::max(race.end, s + 1);
  double pad = std::max(0.05 * (e - s), 1.0);
  TimelineView view{s - pad, e + pad};
  fit_view(view, data_span.lo, data_span.hi);
  return view;
}

// All Races is tested first, so a view matching both it and a race counts as All Races; otherwise
// the first matching race wins.
ZoomPreset TimelineModel::zoom_preset_of(double view_start, double view_end) const {
  if (view_matches(view_start, view_end, data_span.lo, data_span.hi) ||
      view_matches(view_start, view_end, default_view.lo, default_view.hi)) {
    return {ZoomPreset::AllRaces{}};
  }
  for (std::size_t i = 1; i <= races.size(); ++i) {
    TimelineView r = *race_zoom_range(i);
    if (view_matches(view_start, view_end, r.start, r.end)) return {ZoomPreset::Race{i}};
  }
  return {ZoomPreset::Custom{}};
}

std::string TimelineModel::zoom_preset_label(const ZoomPreset& preset) const {
  if (std::holds_alternative<ZoomPreset::Custom>(preset.value)) return "Custom";
  if (const auto* race = std::get_if<ZoomPreset::Race>(&preset.value)) {
    // A race number out of range falls through to "All Races"; a time the zone cannot format
    // leaves "name @ ".
    if (race->number >= 1 && race->number <= races.size()) {
      const TimelineRace& r = races[race->number - 1];
      return fmt::format("{} @ {}", r.name, base::format_hour_minute_in_zone(r.start, zone_name()).value_or(""));
    }
  }
  return "All Races";
}

}  // namespace present
