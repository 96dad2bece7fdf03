#pragma once
// The interfaces of the calculation library: a boat's stored rows (LogDataSource), what the
// definitions may ask about races and the fleet (CalcContext), and the groups of calculated
// channels themselves (CalcDefinition). Times are milliseconds since 1970-01-01 UTC as doubles;
// channel names are compared byte for byte.

#include "ferrow-calc/geodesy.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ferrow {

// One boat's stored rows. Implementations are read from several threads at once.
class LogDataSource {
 public:
  virtual ~LogDataSource() = default;
  virtual std::size_t len() const = 0;
  virtual bool is_empty() const { return len() == 0; }
  // Callers only pass rows below len().
  virtual double time_ms(std::size_t row) const = 0;
  virtual bool has_channel(std::string_view name) const = 0;
  virtual std::vector<std::string> channel_names() const = 0;
  // None when the channel is absent, the row is beyond its data, or the sample holds no value.
  virtual std::optional<double> value(std::size_t row, std::string_view name) const = 0;
};

enum class CalcElementKind : std::uint8_t { StartLine = 0, FinishLine = 1, Gate = 2, Mark = 3, Offset = 4 };

// One element of a race course; `second` is the other end when the element is a line or gate.
struct CalcCourseElement {
  Position first;
  std::optional<Position> second;
  CalcElementKind kind = CalcElementKind::Mark;

  // The single point of a mark, the great-circle midpoint of a line.
  Position center() const;
};

using CalcCourse = std::vector<CalcCourseElement>;

// A race as the context holds it: one per document race with a readable start.
struct RaceEvent {
  std::optional<double> end_ms;
  std::optional<std::string> kind;
  std::optional<CalcCourse> course;
  double time_ms = 0;
};

// A race borrowed from the context for the duration of one call. `course` points at the list
// the context holds for its whole life: the course group caches its work by that address.
struct RaceRef {
  double start_ms = 0;
  std::optional<double> end_ms;
  std::optional<std::string_view> kind;
  const CalcCourse* course = nullptr;
};

struct FleetBoat {
  std::string key;
  const LogDataSource* source = nullptr;
};

// An index into the time-zone database (see zone.h); NO_ZONE stands for none.
using ZoneId = std::uint16_t;
inline constexpr ZoneId NO_ZONE = 65535;

class FleetLogMemo;

// What definitions may ask about the event, its races and the fleet. A context must outlive
// every calculator built with it, and is read from several threads at once.
class CalcContext {
 public:
  virtual ~CalcContext() = default;
  virtual ZoneId event_zone() const = 0;
  // A race that holds for every row, when the context knows one.
  virtual std::optional<RaceRef> fixed_race() const = 0;
  // The race event in force at t_ms among events of the given kinds (find_race_event_at).
  virtual std::optional<RaceRef> race_event_at(double t_ms, std::span<const std::string_view> kinds) const = 0;
  virtual bool has_race_events() const = 0;
  virtual std::optional<std::string_view> own_boat_key() const = 0;
  // The boats to compare with; may include the boat itself. Sources outlive the context.
  virtual std::span<const FleetBoat> fleet() const = 0;
  virtual bool has_several_boats() const = 0;
  // Optional: a memo of the fleet's "LogAlongCourse" shared by the contexts of every boat of one
  // fleet pass, so each boat's series is computed once instead of once per other boat. Only
  // contexts that answer race lookups alike may share one.
  virtual FleetLogMemo* fleet_log_memo() const { return nullptr; }
};

// What compute is asked for: one output of the definition at one row (below source.len()).
struct CalcRequest {
  const LogDataSource& source;
  std::string_view output;
  std::size_t row;
};

// One group of calculated channels that share their inputs and their work. Never changed after
// creation except for internal caches, which guard themselves.
class CalcDefinition {
 public:
  virtual ~CalcDefinition() = default;
  virtual std::vector<std::string> inputs() const = 0;
  virtual std::vector<std::string> outputs() const = 0;
  virtual std::optional<double> compute(const CalcRequest& request) const = 0;
};

using DefinitionFactory = std::shared_ptr<const CalcDefinition> (*)(std::span<const std::string> names,
                                                                    const CalcContext& context);

// The race kinds the definitions look races up by, in this order.
inline constexpr std::string_view RACE_KINDS_ARRAY[] = {"Race", "PracticeStart"};
inline constexpr std::span<const std::string_view> RACE_KINDS{RACE_KINDS_ARRAY};

bool contains_name(std::span<const std::string> names, std::string_view name);

}  // namespace ferrow
