#include "datasource/segments/segment_race_info.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/time/utc.h"
#include "datasource/segments/segment_format.h"

namespace datasource {
namespace {

constexpr double kWindowMs = static_cast<double>(kSegmentWindowMs);

// A stretch of time in milliseconds since 1970, both ends included.
struct Interval {
  double lo = 0;
  double hi = 0;
};

// The time an element covers, [time, time + duration] (either way round); none when it has no
// readable time.
std::optional<Interval> interval_of(const base::json::JsonValue& element) {
  const base::json::JsonValue* time = element.find("time");
  std::optional<double> seconds;
  if (time && time->is_string()) seconds = base::parse_iso_time(time->as_string());
  if (!seconds) return std::nullopt;
  Interval out{*seconds * 1000.0, *seconds * 1000.0};
  if (const base::json::JsonValue* duration = element.find("duration"); duration && duration->is_number()) {
    out.hi = out.lo + duration->as_double() * 1000.0;
  }
  if (out.hi < out.lo) std::swap(out.lo, out.hi);
  return out;
}

// The window the element belongs to when it overlaps none: the nearest by the gap between the
// element's interval and the window, the earlier on a tie. None when it overlaps one.
std::optional<size_t> window_for_outsider(Interval element, std::span<const int64_t> starts) {
  // The first window that does not end before the element begins.
  const auto ends_before = [](int64_t start, double lo) { return static_cast<double>(start) + kWindowMs < lo; };
  const auto after = std::lower_bound(starts.begin(), starts.end(), element.lo, ends_before);
  if (after != starts.end() && static_cast<double>(*after) <= element.hi) return std::nullopt;
  if (after == starts.begin()) return 0;
  const auto before = after - 1;
  const size_t index = static_cast<size_t>(before - starts.begin());
  if (after == starts.end()) return index;
  const double gap_before = element.lo - (static_cast<double>(*before) + kWindowMs);
  const double gap_after = static_cast<double>(*after) - element.hi;
  return gap_after < gap_before ? index + 1 : index;
}

// Whether window `window` of the boat's windows carries the element.
bool carried_by(const base::json::JsonValue& element, std::span<const int64_t> starts, size_t window) {
  const std::optional<Interval> interval = interval_of(element);
  if (!interval) return window == 0;
  const double a = static_cast<double>(starts[window]);
  if (interval->lo <= a + kWindowMs && interval->hi >= a) return true;
  return window_for_outsider(*interval, starts) == window;
}

}  // namespace

base::json::JsonValue segment_race_info_value(const base::json::JsonValue& value,
                                              std::span<const int64_t> window_starts, size_t window) {
  base::json::JsonValue out = value;
  if (!out.is_object()) return out;
  for (const char* key : {"events", "legs", "races"}) {
    base::json::JsonValue* list = out.find(key);
    if (!list || !list->is_array()) continue;
    base::json::JsonArray kept;
    for (auto& element : list->as_array()) {
      if (carried_by(element, window_starts, window)) kept.push_back(std::move(element));
    }
    *list = base::json::JsonValue(std::move(kept));
  }
  return out;
}

}  // namespace datasource
