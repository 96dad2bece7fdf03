#pragma once
// The race structure derived from a boat's logged data before it reached the program:
// races, single events (tacks, gybes) and legs. Times are UTC date-time texts kept as read.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/record.h"
#include "base/result.h"

namespace datasource {

struct RiRace {
  std::optional<std::string> time;
  std::optional<std::string> race_type;
  std::optional<double> race_duration;

  static constexpr std::string_view json_name = "RiRace";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(optional("time", &RiRace::time), optional("raceType", &RiRace::race_type),
                           optional("raceDuration", &RiRace::race_duration));
  }
  TAVIO_JSON_RECORD(RiRace)
  bool operator==(const RiRace&) const = default;
};

struct RiEvent {
  std::optional<std::string> time;
  std::optional<std::string> event_type;  // "Tack" and "Gybe" are maneuvers

  static constexpr std::string_view json_name = "RiEvent";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(optional("time", &RiEvent::time),
                           optional("eventType", &RiEvent::event_type));
  }
  TAVIO_JSON_RECORD(RiEvent)
  bool operator==(const RiEvent&) const = default;
};

struct RiLeg {
  std::optional<std::string> time;
  std::optional<std::string> event_type;  // "Upwind", "Downwind", "Reach"
  std::optional<double> duration;         // seconds

  static constexpr std::string_view json_name = "RiLeg";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(optional("time", &RiLeg::time), optional("eventType", &RiLeg::event_type),
                           optional("duration", &RiLeg::duration));
  }
  TAVIO_JSON_RECORD(RiLeg)
  bool operator==(const RiLeg&) const = default;
};

struct RaceInfo {
  std::vector<RiRace> races;
  std::vector<RiEvent> events;
  std::vector<RiLeg> legs;

  static constexpr std::string_view json_name = "RaceInfo";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(default_also_null("races", &RaceInfo::races),
                           default_also_null("events", &RaceInfo::events),
                           default_also_null("legs", &RaceInfo::legs));
  }
  TAVIO_JSON_RECORD(RaceInfo)
  bool operator==(const RaceInfo&) const = default;

  // Appends copies of the other's races, events and legs, each list in order.
  void append(const RaceInfo& other) {
    races.insert(races.end(), other.races.begin(), other.races.end());
    events.insert(events.end(), other.events.begin(), other.events.end());
    legs.insert(legs.end(), other.legs.begin(), other.legs.end());
  }

  // The same for the pieces of one boat's data segments: an element that spans two windows is
  // stored in both, and is taken once.
  void append_new(const RaceInfo& other) {
    append_missing(races, other.races);
    append_missing(events, other.events);
    append_missing(legs, other.legs);
  }

 private:
  template <class T>
  static void append_missing(std::vector<T>& to, const std::vector<T>& from) {
    for (const T& e : from) {
      if (std::find(to.begin(), to.end(), e) == to.end()) to.push_back(e);
    }
  }

 public:
};

// One race-information member ("…_raceinfo.json") read from its bytes; with a budget, its lists
// take no more than the budget allows.
base::Result<RaceInfo> parse_race_info_json(std::string_view bytes, base::json::RecordBudget* budget = nullptr);

}  // namespace datasource
