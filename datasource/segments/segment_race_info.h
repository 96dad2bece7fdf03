#pragma once
// The part of a boat's race information (as JSON) that concerns one segment's time window.

#include <cstdint>

#include "base/json/value.h"

namespace datasource {

// A copy of the value in which "events", "legs" and "races" keep only the elements whose
// interval [time, time + duration] overlaps the window [start_ms, end_ms] (both inclusive); an
// element without a readable time is kept only in the boat's first window, so that nothing is
// lost across windows. "marks" and every other member stay whole.
base::json::JsonValue segment_race_info_value(const base::json::JsonValue& value, double start_ms, double end_ms,
                                              bool first_window);

}  // namespace datasource
