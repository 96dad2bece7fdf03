#pragma once
// Stored time components (month counted from 0) to Unix time.

#include <optional>
#include <string_view>

#include "base/time/time_components.h"

namespace base {

// Whether stored components name a real day: year within -100000..100000, month 0 to 11,
// day within that month. Hour and smaller fields are left to the conversion.
bool stored_date_is_valid(const TimeComponents& c);

// The wall time read in `zone` when one is given and the zone conversion succeeds, else read
// as UTC; none when the date is not valid or neither reading works. A failed zone reading
// never tries another zone.
std::optional<double> unix_time_from_stored_components(const TimeComponents& c,
                                                       std::optional<std::string_view> zone);

}  // namespace base
