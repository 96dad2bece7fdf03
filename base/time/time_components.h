#pragma once
// A stored wall-clock date and time held field by field. The month counts from 0
// (January is 0), as documents store it; the time functions take months 1 to 12, so
// every caller that hands stored components to them adds 1.

#include <cstdint>

namespace base {

struct TimeComponents {
  int64_t year = 0;
  uint32_t month = 0;  // 0 to 11 when valid; stored values are not range-checked
  uint32_t date = 1;   // day of the month, from 1
  uint32_t hour = 0;
  uint32_t minute = 0;
  uint32_t second = 0;
  uint32_t millisecond = 0;

  bool operator==(const TimeComponents&) const = default;
};

}  // namespace base
