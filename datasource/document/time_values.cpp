/*
 * Writes a KnownTimestamp as a JSON object and converts a JsonTime to seconds since the epoch.
 */
#include "datasource/document/time_values.h"

#include <cmath>

#include "base/time/utc.h"

namespace datasource {

base::json::JsonValue Timestamp::to_json_value(const KnownTimestamp& t) {
  base::json::JsonObject o;
  o.append_unchecked("source", std::string(source_type_name(t.source)));
  o.append_unchecked("timeComponents", TimeComponents::to_json_value(t.time_components));
  if (t.time_zone) o.append_unchecked("timeZone", *t.time_zone);
  if (t.source_details) o.append_unchecked("sourceDetails", *t.source_details);
  return base::json::JsonValue(std::move(o));
}

std::optional<double> JsonTime::to_seconds() const {
  std::optional<double> seconds;
  // A number holds milliseconds: 1500 becomes 1.5 seconds.
  if (const double* ms = std::get_if<double>(&value)) {
    seconds = *ms / 1000.0;
  } else {
    seconds = base::parse_iso_time(std::get<std::string>(value));
  }
  // A value that is infinite or NaN after conversion, whether from a number or from a parsed text,
  // also gives none.
  if (seconds && !std::isfinite(*seconds)) return std::nullopt;
  return seconds;
}

}  // namespace datasource
