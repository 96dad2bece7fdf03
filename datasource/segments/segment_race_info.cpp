#include "datasource/segments/segment_race_info.h"

#include "base/time/utc.h"

namespace datasource {
namespace {

bool in_window(const base::json::JsonValue& element, double a, double b, bool first_window) {
  const base::json::JsonValue* time = element.find("time");
  std::optional<double> seconds;
  if (time && time->is_string()) seconds = base::parse_iso_time(time->as_string());
  if (!seconds) return first_window;
  double start = *seconds * 1000.0;
  double end = start;
  if (const base::json::JsonValue* duration = element.find("duration"); duration && duration->is_number()) {
    end = start + duration->as_double() * 1000.0;
  }
  if (end < start) std::swap(start, end);
  return start <= b && end >= a;
}

}  // namespace

base::json::JsonValue segment_race_info_value(const base::json::JsonValue& value, double start_ms, double end_ms,
                                              bool first_window) {
  base::json::JsonValue out = value;
  if (!out.is_object()) return out;
  for (const char* key : {"events", "legs", "races"}) {
    base::json::JsonValue* list = out.find(key);
    if (!list || !list->is_array()) continue;
    base::json::JsonArray kept;
    for (auto& element : list->as_array()) {
      if (in_window(element, start_ms, end_ms, first_window)) kept.push_back(std::move(element));
    }
    *list = base::json::JsonValue(std::move(kept));
  }
  return out;
}

}  // namespace datasource
