// The document's clock: every clock time shown for a document is the wall clock of its event
// zone, not of the computer. A time that is not finite is no moment: it has no clock text
// (the zone functions would read NaN as the epoch).
#include <fmt/format.h>

#include <cmath>

#include "base/time/zones.h"
#include "present/timeline/timeline_model.h"

namespace present {

std::string TimelineModel::zone_name() const {
  if (zone && base::is_known_time_zone(*zone)) return *zone;
  return "UTC";
}

std::string TimelineModel::format_clock_hms(double t) const {
  if (!std::isfinite(t)) return {};
  std::optional<base::LocalComponents> c = base::local_components_in_zone(t, zone_name());
  if (!c) return {};
  return fmt::format("{:02}:{:02}:{:02}", c->hour, c->minute, c->second);
}

std::string TimelineModel::format_clock_hm(double t) const {
  if (!std::isfinite(t)) return {};
  return base::format_hour_minute_in_zone(t, zone_name()).value_or("");
}

std::string TimelineModel::format_clock_tenths(double t) const {
  if (!std::isfinite(t)) return {};
  std::optional<std::string> iso = base::format_iso_in_zone(t, zone_name());
  // Characters 11 to 20 of "YYYY-MM-DDTHH:MM:SS.mmm+hh:mm": the clock with tenths.
  if (!iso || iso->size() < 21) return {};
  return iso->substr(11, 10);
}

std::optional<double> TimelineModel::time_at_local_clock(double reference, unsigned hour, unsigned minute,
                                                         unsigned second) const {
  if (!std::isfinite(reference)) return std::nullopt;
  const std::string zone_text = zone_name();
  std::optional<base::LocalComponents> ref = base::local_components_in_zone(reference, zone_text);
  if (!ref) return std::nullopt;
  if (ref->hour == hour && ref->minute == minute && ref->second == second) return std::floor(reference);
  std::optional<double> t =
      base::unix_time_from_local_components(ref->year, ref->month, ref->day, hour, minute, second, 0, zone_text);
  if (!t) return std::nullopt;
  std::optional<base::LocalComponents> back = base::local_components_in_zone(*t, zone_text);
  if (!back || back->year != ref->year || back->month != ref->month || back->day != ref->day || back->hour != hour ||
      back->minute != minute || back->second != second) {
    return std::nullopt;  // the zone skips this clock time on that day
  }
  return t;
}

}  // namespace present
