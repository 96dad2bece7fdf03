#pragma once
// The part of a boat's race information (as JSON) that concerns one segment's time window.

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/json/value.h"

namespace datasource {

// A copy of the value for window `window` of a boat's data windows (`window_starts`: their
// starts in milliseconds, ascending, each window kSegmentWindowMs long, both ends inclusive), in
// which "events", "legs" and "races" keep only the elements that window carries. An element goes
// to every window its interval [time, time + duration] overlaps; one that overlaps none goes to
// the nearest window (the earlier of two equally near), and one without a readable time to the
// first, so that every element is saved in at least one segment. "marks" and every other member
// stay whole.
base::json::JsonValue segment_race_info_value(const base::json::JsonValue& value,
                                              std::span<const int64_t> window_starts, size_t window);

}  // namespace datasource
