#pragma once
// A stored wall-clock date and time held field by field. The month counts from 0
// (January is 0), as documents store it; the time functions take months 1 to 12, so
// every caller that hands stored components to them adds 1. Nothing is range-checked when
// components are read: the conversions to instants refuse impossible values.

#include <cstdint>

#include "base/json/record.h"

namespace base {

struct TimeComponents {
  int64_t year = 0;
  uint32_t month = 0;
  uint32_t date = 1;  // day of the month, from 1
  uint32_t hour = 0;
  uint32_t minute = 0;
  uint32_t second = 0;
  uint32_t millisecond = 0;

  static constexpr std::string_view json_name = "TimeComponents";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(required("year", &TimeComponents::year),
                           required("month", &TimeComponents::month),
                           required("date", &TimeComponents::date),
                           required("hour", &TimeComponents::hour),
                           required("minute", &TimeComponents::minute),
                           required("second", &TimeComponents::second),
                           default_also_null("millisecond", &TimeComponents::millisecond, 0u));
  }
  TAVIO_JSON_RECORD(TimeComponents)

  // {"year", "month", "date", "hour", "minute", "second", "millisecond"}, in that order, all
  // integers; the month as stored (from 0).
  static json::JsonValue to_json_value(const TimeComponents& c);

  bool operator==(const TimeComponents&) const = default;
};

}  // namespace base
