/*
 * Provides in-memory implementations of the library's log source and calculation context
 * interfaces, plus builders for times and race events. TableSource keeps a time vector and named
 * columns, finds columns by a linear name search and reports NaN, a short column or an unknown
 * name as no value. TestContext exposes plain public fields that tests set directly; each override
 * just reads them, except the race lookup, which delegates to find_race_event_at over events.
 * race_event fills only the start, end, kind and course of a RaceEvent.
 */
#pragma once
// Small in-memory boats and contexts for the calculation library's tests and benchmarks.

#include "ferrow-calc/calc_types.h"
#include "ferrow-calc/race_events.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ferrow::testing {

// TableSource reads NONE back as a missing sample; test it with std::isnan, since NaN never
// compares equal to itself.
inline constexpr double NONE = std::numeric_limits<double>::quiet_NaN();

// A boat's rows held as columns; NaN is a missing sample and a column may be shorter than the
// time index.
class TableSource : public LogDataSource {
 public:
  TableSource() = default;
  explicit TableSource(std::vector<double> times) : times_(std::move(times)) {}

  // Returns *this so calls chain; a duplicate name is kept, but lookups always find the first
  // column added under it.
  TableSource& add(std::string name, std::vector<double> column) {
    columns_.emplace_back(std::move(name), std::move(column));
    return *this;
  }
  std::vector<double>& times() { return times_; }
  // Dereferences the search result without a check, so the name must already have been added.
  std::vector<double>& column(std::string_view name) { return find(name)->second; }

  std::size_t len() const override { return times_.size(); }
  // The index is not checked, so row must be below len().
  double time_ms(std::size_t row) const override { return times_[row]; }
  bool has_channel(std::string_view name) const override { return find(name) != nullptr; }
  std::vector<std::string> channel_names() const override {
    std::vector<std::string> names;
    for (const auto& column : columns_) names.push_back(column.first);
    return names;
  }
  // len() follows times_ alone, so columns may be shorter than the time index and rows past their
  // end read as missing.
  std::optional<double> value(std::size_t row, std::string_view name) const override {
    const auto* column = find(name);
    if (!column || row >= column->second.size() || std::isnan(column->second[row])) return std::nullopt;
    return column->second[row];
  }

 private:
  const std::pair<std::string, std::vector<double>>* find(std::string_view name) const {
    for (const auto& column : columns_) {
      if (column.first == name) return &column;
    }
    return nullptr;
  }
  std::pair<std::string, std::vector<double>>* find(std::string_view name) {
    // The non-const overload reuses the const search and casts const away, which is sound because
    // it is only reached through a non-const object.
    return const_cast<std::pair<std::string, std::vector<double>>*>(std::as_const(*this).find(name));
  }

  std::vector<double> times_;
  std::vector<std::pair<std::string, std::vector<double>>> columns_;
};

// A context over a list of race events, answering race lookups with find_race_event_at.
class TestContext : public CalcContext {
 public:
  std::vector<RaceEvent> events;
  std::optional<RaceEvent> fixed;
  ZoneId zone = NO_ZONE;
  std::optional<std::string> own_key;
  std::vector<FleetBoat> boats;
  bool several_boats = false;
  // Not owned, and null unless a test sets it.
  FleetLogMemo* memo = nullptr;

  ZoneId event_zone() const override { return zone; }
  std::optional<RaceRef> fixed_race() const override {
    if (!fixed) return std::nullopt;
    return race_ref(*fixed);
  }
  // Only events is searched here, and fixed is never consulted, so callers decide which of the two
  // takes precedence.
  std::optional<RaceRef> race_event_at(double t_ms, std::span<const std::string_view> kinds) const override {
    const RaceEvent* event = find_race_event_at(t_ms, events, kinds);
    if (!event) return std::nullopt;
    return race_ref(*event);
  }
  bool has_race_events() const override { return !events.empty(); }
  std::optional<std::string_view> own_boat_key() const override {
    if (!own_key) return std::nullopt;
    return std::string_view(*own_key);
  }
  std::span<const FleetBoat> fleet() const override { return boats; }
  bool has_several_boats() const override { return several_boats; }
  FleetLogMemo* fleet_log_memo() const override { return memo; }
};

// Times from `first` in steps of `step`, `count` of them.
inline std::vector<double> times_from(double first, double step, std::size_t count) {
  std::vector<double> times(count);
  // Each time is first + step * i rather than a running sum, so rounding does not accumulate:
  // times_from(0, 100, 3) gives {0, 100, 200}.
  for (std::size_t i = 0; i < count; ++i) times[i] = first + step * static_cast<double>(i);
  return times;
}

inline RaceEvent race_event(double start_ms, std::optional<double> end_ms, std::optional<std::string> kind,
                            std::optional<CalcCourse> course = std::nullopt) {
  // All other RaceEvent fields keep their default values.
  RaceEvent event;
  event.time_ms = start_ms;
  event.end_ms = end_ms;
  event.kind = std::move(kind);
  event.course = std::move(course);
  return event;
}

}  // namespace ferrow::testing
