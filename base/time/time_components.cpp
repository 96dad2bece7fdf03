/*
 * Builds the JSON object for TimeComponents, with its seven fields in declaration order and the
 * month kept as stored, from 0.
 */
#include "base/time/time_components.h"

namespace base {

json::JsonValue TimeComponents::to_json_value(const TimeComponents& c) {
  json::JsonObject o;
  o.reserve(7);
  // The int64 year is cast to long long to pick that JsonValue constructor.
  o.append_unchecked("year", json::JsonValue(static_cast<long long>(c.year)));
  o.append_unchecked("month", json::JsonValue(c.month));
  o.append_unchecked("date", json::JsonValue(c.date));
  o.append_unchecked("hour", json::JsonValue(c.hour));
  o.append_unchecked("minute", json::JsonValue(c.minute));
  o.append_unchecked("second", json::JsonValue(c.second));
  o.append_unchecked("millisecond", json::JsonValue(c.millisecond));
  return json::JsonValue(std::move(o));
}

}  // namespace base
