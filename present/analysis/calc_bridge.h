#pragma once
// The analysis's side of the calculation library: a boat's columns read as a LogDataSource,
// the document's races and course elements as the library's records, the three contexts the
// calculations run in, and the name questions and computations the analysis asks. The analysis
// works in seconds, the library in milliseconds.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "datasource/colstore/column_store.h"
#include "datasource/document/race.h"
#include "ferrow-calc/calc_types.h"
#include "ferrow-calc/fleet_memo.h"
#include "present/analysis/analysis_model.h"

namespace present {

// A boat's stored columns, and optionally calculated ones beside them (stored names first),
// as the calculation library reads a boat. Borrows both for its whole life.
class BoatChannelSource final : public ferrow::LogDataSource {
 public:
  explicit BoatChannelSource(const datasource::BoatColumns& stored, const DerivedColumns* derived = nullptr)
      : stored_(stored), derived_(derived) {}

  std::size_t len() const override { return stored_.len(); }
  double time_ms(std::size_t row) const override { return stored_.time_ms(row); }
  bool has_channel(std::string_view name) const override;
  std::vector<std::string> channel_names() const override;
  std::optional<double> value(std::size_t row, std::string_view name) const override;

 private:
  const datasource::Column* find(std::string_view name) const;

  const datasource::BoatColumns& stored_;
  const DerivedColumns* derived_;
};

// The race table alone: no own boat, no fleet.
class RaceTableContext : public ferrow::CalcContext {
 public:
  explicit RaceTableContext(const AnalysisRaces& races) : races_(races) {}

  ferrow::ZoneId event_zone() const override { return races_.time_zone; }
  std::optional<ferrow::RaceRef> fixed_race() const override { return std::nullopt; }
  std::optional<ferrow::RaceRef> race_event_at(double t_ms, std::span<const std::string_view> kinds) const override;
  bool has_race_events() const override { return !races_.events.empty(); }
  std::optional<std::string_view> own_boat_key() const override { return std::nullopt; }
  std::span<const ferrow::FleetBoat> fleet() const override { return {}; }
  bool has_several_boats() const override { return false; }

 protected:
  const AnalysisRaces& races_;
};

// One boat with the race table, and whether the document has more than one boat; what the
// name questions are asked in.
class BoatContext final : public RaceTableContext {
 public:
  BoatContext(std::string key, const AnalysisRaces& races, bool several_boats)
      : RaceTableContext(races), key_(std::move(key)), several_boats_(several_boats) {}

  std::optional<std::string_view> own_boat_key() const override { return key_; }
  bool has_several_boats() const override { return several_boats_; }

 private:
  std::string key_;
  bool several_boats_;
};

// One boat with the race table and the whole fleet (the boat itself included). The contexts of
// one fleet pass share a memo of the fleet's "LogAlongCourse".
class FleetContext final : public RaceTableContext {
 public:
  FleetContext(std::string key, std::span<const ferrow::FleetBoat> fleet, const AnalysisRaces& races,
               ferrow::FleetLogMemo* memo = nullptr)
      : RaceTableContext(races), key_(std::move(key)), fleet_(fleet), memo_(memo) {}

  std::optional<std::string_view> own_boat_key() const override { return key_; }
  std::span<const ferrow::FleetBoat> fleet() const override { return fleet_; }
  bool has_several_boats() const override { return fleet_.size() >= 2; }
  ferrow::FleetLogMemo* fleet_log_memo() const override { return memo_; }

 private:
  std::string key_;
  std::span<const ferrow::FleetBoat> fleet_;
  ferrow::FleetLogMemo* memo_;
};

// The race's event when its startTime reads; its position is then appended to race_indices.
std::optional<ferrow::RaceEvent> race_event_from_race(const datasource::Race& race, std::size_t race_index,
                                                      std::vector<std::size_t>& race_indices);
std::optional<ferrow::CalcCourseElement> calc_element_from_course_element(const datasource::CourseElement& element);
std::vector<ferrow::CalcCourseElement> convert_course_elements(const std::vector<datasource::CourseElement>& elements);

// Per wanted name: the stored name equal to it, else the first equal under ASCII case
// folding, else the wanted name itself.
std::vector<std::string> match_stored_channel_names(const std::set<std::string>& wanted,
                                                    const std::vector<std::string>& stored);

// The stored names plus every name the library can derive, without "TimeUTC" and "TimeLocal".
std::vector<std::string> calculable_channels(const std::vector<std::string>& stored,
                                             const ferrow::CalcContext& context);
// The stored names (and names the library does not know) that must be in memory to evaluate
// the wanted names.
std::set<std::string> required_stored_channels(const std::vector<std::string>& stored,
                                               const std::set<std::string>& wanted,
                                               const ferrow::CalcContext& context);
// Every calculated channel with at least one finite value, never one the document stores and
// never "TimeUTC" or "TimeLocal"; empty for a boat without rows.
std::map<std::string, std::vector<double>> compute_derived_channels(const ferrow::LogDataSource& source,
                                                                    const ferrow::CalcContext& context,
                                                                    const std::vector<std::string>& stored);

}  // namespace present
