#pragma once
// The time values of a document: a media file's candidate time (`Timestamp`) and a stored
// instant that is either milliseconds since the epoch or a date-time text (`JsonTime`).

#include <optional>
#include <string>
#include <variant>

#include "base/json/record.h"
#include "base/time/time_components.h"
#include "datasource/document/known_timestamp.h"

namespace datasource {

using base::TimeComponents;

// A timestamp's components remember whether the member was absent, null or present: absent
// falls back to the asset's own file time, null means the source gave no time.
struct TimestampComponents {
  enum class State : uint8_t { Absent, Null, Present };
  State state = State::Absent;
  TimeComponents value;

  static TimestampComponents absent() { return {}; }
  static TimestampComponents null() { return {State::Null, {}}; }
  static TimestampComponents present(TimeComponents c) { return {State::Present, c}; }
  bool is_present() const { return state == State::Present; }

  bool operator==(const TimestampComponents&) const = default;
};

struct Timestamp {
  std::optional<std::string> source;  // normally a source kind's name; any text is kept
  std::optional<std::string> source_details;
  TimestampComponents time_components;
  std::optional<std::string> time_zone;

  static constexpr std::string_view json_name = "Timestamp";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(optional("source", &Timestamp::source),
                           optional("sourceDetails", &Timestamp::source_details),
                           with_default("timeComponents", &Timestamp::time_components),
                           optional("timeZone", &Timestamp::time_zone));
  }
  TAVIO_JSON_RECORD(Timestamp)

  // {"source", "timeComponents", "timeZone" (only with a zone), "sourceDetails" (only with
  // details)}, in that order.
  static base::json::JsonValue to_json_value(const KnownTimestamp& t);

  bool operator==(const Timestamp&) const = default;
};

// A stored instant: milliseconds since 1970-01-01 UTC, or a date-time text kept verbatim.
struct JsonTime {
  std::variant<double, std::string> value;

  // Seconds since the epoch; a text is read as a UTC date-time. None when it does not read
  // or is not finite.
  std::optional<double> to_seconds() const;

  bool operator==(const JsonTime&) const = default;
};

}  // namespace datasource

namespace base::json {

template <>
struct JsonReader<datasource::TimestampComponents> {
  template <class Src>
  static datasource::TimestampComponents read(Src& s) {
    if (s.consume_null()) return datasource::TimestampComponents::null();
    return datasource::TimestampComponents::present(JsonReader<TimeComponents>::read(s));
  }
};

// A string or a number; anything else matches neither alternative.
template <>
struct JsonReader<datasource::JsonTime> {
  template <class Src>
  static datasource::JsonTime read(Src& s) {
    JsonValue v = s.read_any();
    return s.positioned([&]() -> datasource::JsonTime {
      if (v.is_string()) return {v.as_string()};
      if (v.is_number()) return {v.as_double()};
      fail("data did not match any variant of untagged enum JsonTime");
    });
  }
};

}  // namespace base::json
