/*
 * Answers the course channels of one boat row by row. compute finds the race in force at the row's
 * time, gets that race's CourseModel, built once per course and start key and then kept in a list
 * read without locking, finds the element last passed and reads the figure from the model and the
 * row's position. Rank and DistanceToLeader also compare this boat's LogAlongCourse with the other
 * boats' series, gathered once on first demand from a shared FleetLogMemo or by evaluating each
 * other boat itself.
 */
#include "ferrow-calc/course_channels.h"

#include "ferrow-calc/course.h"
#include "ferrow-calc/fleet_memo.h"
#include "ferrow-calc/interpolate.h"
#include "ferrow-calc/race_events.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <numbers>

namespace ferrow {
namespace {

// Passings are looked for from one minute before the start; that start time also keys the model.
constexpr double PASSING_LOOKBACK_MS = 60000.0;
constexpr double FLEET_MAX_GAP_MS = 5000.0;
constexpr double DEG_TO_RAD = std::numbers::pi / 180.0;

enum class Output { Leg, Vmc, Xte, LogAlongCourse, Rank, DistanceToLeader };

std::optional<Output> output_of(std::string_view name) {
  if (name == "Leg") return Output::Leg;
  if (name == "VMC") return Output::Vmc;
  if (name == "XTE") return Output::Xte;
  if (name == "LogAlongCourse") return Output::LogAlongCourse;
  if (name == "Rank") return Output::Rank;
  if (name == "DistanceToLeader") return Output::DistanceToLeader;
  return std::nullopt;
}

// One other boat's "LogAlongCourse", with where the last lookup found its place.
struct FleetSeries {
  std::shared_ptr<const ValueSeries> series;
  mutable std::atomic<std::size_t> cursor{0};
};

class CourseChannels final : public CalcDefinition {
 public:
  CourseChannels(const CalcContext& context, bool bow, bool cogsog, bool fleet)
      : context_(context), bow_(bow), lat_(bow ? "LatBow" : "Lat"), lon_(bow ? "LonBow" : "Lon") {
    inputs_ = {std::string(lat_), std::string(lon_)};
    if (cogsog) inputs_.insert(inputs_.end(), {"COG", "SOG"});
    outputs_.push_back("Leg");
    if (cogsog) outputs_.push_back("VMC");
    outputs_.insert(outputs_.end(), {"XTE", "LogAlongCourse"});
    if (fleet) outputs_.insert(outputs_.end(), {"Rank", "DistanceToLeader"});
  }

  std::vector<std::string> inputs() const override { return inputs_; }
  std::vector<std::string> outputs() const override { return outputs_; }

  std::optional<double> compute(const CalcRequest& request) const override {
    const auto output = output_of(request.output);
    if (!output) return std::nullopt;
    const LogDataSource& source = request.source;
    const std::size_t row = request.row;
    const double t = source.time_ms(row);
    if (*output == Output::Rank || *output == Output::DistanceToLeader) {
      // With a memo shared by the fleet, this boat's own "LogAlongCourse" is in it as well: its
      // value at the row (none exactly when the course outputs are none) needs no second working out.
      std::call_once(fleet_built_, [&] { build_fleet_series(source); });
      // Without a memo own_series_ stays empty and the row falls through to the general path,
      // which works out its own LogAlongCourse.
      if (own_series_) {
        const auto own = own_series_->values[row];
        if (!own) return std::nullopt;
        return fleet_figure(*output, *own, t);
      }
    }
    const auto race = race_at(context_, t);
    if (!race || !race->course || race->course->size() < 2) return std::nullopt;
    const CourseModel& model = model_for(source, *race->course, race->start_ms - PASSING_LOOKBACK_MS);
    const auto i = current_element(model, t);
    if (!i) return std::nullopt;

    switch (*output) {
      case Output::Leg:
        // Offsets passed so far are subtracted, so passing an offset starts no new leg. Example:
        // for start, mark, offset, mark, finish, element 1 gives leg 2, element 2 (the offset)
        // also 2, element 3 gives 3.
        return static_cast<double>(*i + 1) - static_cast<double>(model.offset_counts[*i]);
      case Output::Vmc: {
        const auto position = position_at(source, row);
        const auto cog = source.value(row, "COG");
        const auto sog = source.value(row, "SOG");
        if (!position || !cog || !sog || *i + 1 >= model.centers.size()) return std::nullopt;
        const double bearing = initial_bearing(*position, model.centers[*i + 1]);
        // Example: SOG 6, COG 40 and a bearing of 100 to the next center give 6·cos(-60°) = 3.
        return *sog * std::cos((*cog - bearing) * DEG_TO_RAD);
      }
      case Output::Xte: {
        const auto position = position_at(source, row);
        if (!position || *i + 1 >= model.centers.size()) return std::nullopt;
        return cross_track_on_leg(model, *i, *position);
      }
      case Output::LogAlongCourse:
        return log_along_course_at(model, *i, position_at(source, row));
      case Output::Rank:
      case Output::DistanceToLeader:
        return fleet_figure(*output, log_along_course_at(model, *i, position_at(source, row)), t);
    }
    return std::nullopt;
  }

 private:
  // Models are found without the lock: entries are only ever prepended, each published with a
  // release store and never changed or freed while the definition lives.
  struct ModelEntry {
    const CalcCourse* course;
    double key_ms;
    CourseModel model;
    const ModelEntry* next;
  };

  const ModelEntry* find_model(const CalcCourse& course, double key_ms) const {
    for (const ModelEntry* e = models_.load(std::memory_order_acquire); e; e = e->next) {
      // Matching is by the course's address and the exact key, so equal courses held in different
      // objects get separate models.
      if (e->course == &course && e->key_ms == key_ms) return e;
    }
    return nullptr;
  }

  const CourseModel& model_for(const LogDataSource& source, const CalcCourse& course, double key_ms) const {
    if (const ModelEntry* e = find_model(course, key_ms)) return e->model;
    // A second thread that misses too waits here and then finds the first one's model.
    std::lock_guard lock(models_mutex_);
    // Looked up again: another thread may have added the model between the first lookup and taking
    // the lock.
    if (const ModelEntry* e = find_model(course, key_ms)) return e->model;
    // The lock is held through the build, so models of different races are built one at a time;
    // the relaxed load of the head suffices because models_ is only stored under this lock.
    auto entry = std::make_unique<ModelEntry>(ModelEntry{&course, key_ms, build_course_model(source, course, key_ms, bow_),
                                                         models_.load(std::memory_order_relaxed)});
    const ModelEntry* added = entry.get();
    model_store_.push_back(std::move(entry));
    models_.store(added, std::memory_order_release);
    return added->model;
  }

  std::optional<Position> position_at(const LogDataSource& source, std::size_t row) const {
    const auto lat = source.value(row, lat_);
    const auto lon = source.value(row, lon_);
    if (!lat || !lon) return std::nullopt;
    return Position{*lat, *lon};
  }

  // "Rank" or "DistanceToLeader" of a boat whose "LogAlongCourse" is `own`, against the other
  // boats' values at t (those more than 5 s from their nearest samples take no part). Needs the
  // fleet series built.
  double fleet_figure(Output output, double own, double t) const {
    double rank = 1;
    double leader = -std::numeric_limits<double>::infinity();
    for (const FleetSeries& fleet : fleet_) {
      const auto value = interpolate_at(*fleet.series, t, true, FLEET_MAX_GAP_MS, fleet.cursor);
      if (!value || std::isnan(*value)) continue;
      // Rank is one plus the number of other boats strictly further along, so a tie does not push
      // this boat down. Example: own 1200 against 1500, 900 and 1200 gives rank 2 and a distance
      // to the leader of 300.
      rank += *value > own ? 1 : 0;
      leader = std::max(leader, *value);
    }
    if (output == Output::Rank) return rank;
    // With no other boat taking part leader stays minus infinity and the distance is 0, as it is
    // for the leader itself.
    return own < leader ? leader - own : 0.0;
  }

  void build_fleet_series(const LogDataSource& source) const {
    const std::size_t n = source.len();
    if (n == 0) return;
    const auto own_key = context_.own_boat_key();
    const double own_first = source.time_ms(0), own_last = source.time_ms(n - 1);
    std::vector<std::shared_ptr<const ValueSeries>> series;
    for (const FleetBoat& boat : context_.fleet()) {
      if (own_key && *own_key == boat.key) continue;
      if (!boat.source || boat.source->is_empty()) continue;
      const LogDataSource& other = *boat.source;
      // Boats whose time span does not overlap this boat's at all take no part.
      if (!(other.time_ms(0) <= own_last && other.time_ms(other.len() - 1) >= own_first)) continue;
      if (FleetLogMemo* memo = context_.fleet_log_memo()) {
        // That boat's calculator is asked only for LogAlongCourse, so it never gathers a fleet of
        // its own.
        series.push_back(memo->log_along_course(other, context_));
      } else {
        series.push_back(std::make_shared<const ValueSeries>(evaluate_log_along_course(other, context_)));
      }
    }
    if (FleetLogMemo* memo = context_.fleet_log_memo()) own_series_ = memo->log_along_course(source, context_);
    // FleetSeries holds an atomic, which can be neither copied nor moved, so the vector is sized
    // once and filled in place.
    fleet_ = std::vector<FleetSeries>(series.size());
    for (std::size_t k = 0; k < series.size(); ++k) fleet_[k].series = std::move(series[k]);
  }

  const CalcContext& context_;
  bool bow_;
  std::string_view lat_, lon_;
  std::vector<std::string> inputs_, outputs_;

  mutable std::atomic<const ModelEntry*> models_{nullptr};
  mutable std::mutex models_mutex_;
  mutable std::vector<std::unique_ptr<ModelEntry>> model_store_;

  mutable std::once_flag fleet_built_;
  mutable std::vector<FleetSeries> fleet_;
  mutable std::shared_ptr<const ValueSeries> own_series_;  // from the memo, when there is one
};

}  // namespace

std::shared_ptr<const CalcDefinition> course_channels_definition(std::span<const std::string> names,
                                                                 const CalcContext& context) {
  // Offered only when a race is known, either as a fixed race or from race events.
  const bool races = context.fixed_race() ? true : context.has_race_events();
  // Bow positions are used whenever both are stored, even when plain ones are too.
  const bool bow = contains_name(names, "LatBow") && contains_name(names, "LonBow");
  const bool plain = contains_name(names, "Lat") && contains_name(names, "Lon");
  const bool cogsog = contains_name(names, "COG") && contains_name(names, "SOG");
  if (!races || (!bow && !plain)) return nullptr;
  const bool fleet = context.own_boat_key().has_value() && context.has_several_boats();
  return std::make_shared<CourseChannels>(context, bow, cogsog, fleet);
}

}  // namespace ferrow
