/*
 * Defines the single-output channel definitions and the factories that create them from a boat's
 * stored names and context. SingleOutput holds the one output and its inputs, each subclass reads
 * the row's time or values from the request's source, and a factory returns null when the boat or
 * context lacks what its definition needs, so that channel is not offered.
 */
#include "ferrow-calc/definitions.h"

#include "ferrow-calc/race_events.h"
#include "ferrow-calc/zone.h"

#include <algorithm>
#include <cmath>

namespace ferrow {
namespace {

// A definition of exactly one output.
class SingleOutput : public CalcDefinition {
 public:
  SingleOutput(std::string output, std::vector<std::string> inputs)
      : output_(std::move(output)), inputs_(std::move(inputs)) {}
  std::vector<std::string> inputs() const final { return inputs_; }
  std::vector<std::string> outputs() const final { return {output_}; }

 private:
  std::string output_;
  std::vector<std::string> inputs_;
};

class TimeUtc final : public SingleOutput {
 public:
  TimeUtc() : SingleOutput("TimeUTC", {}) {}
  std::optional<double> compute(const CalcRequest& request) const override {
    // The row's time in milliseconds, as the source gives it.
    return request.source.time_ms(request.row);
  }
};

class TimeLocal final : public SingleOutput {
 public:
  // When zone_for_id yields null, every row gives none.
  explicit TimeLocal(ZoneId zone) : SingleOutput("TimeLocal", {}), zone_(zone_for_id(zone)) {}
  std::optional<double> compute(const CalcRequest& request) const override {
    if (!zone_) return std::nullopt;
    return local_time_ms(*zone_, request.source.time_ms(request.row));
  }

 private:
  const date::time_zone* zone_;
};

class TimeToGun final : public SingleOutput {
 public:
  explicit TimeToGun(const CalcContext& context) : SingleOutput("TimeToGunCalc", {}), context_(context) {}
  std::optional<double> compute(const CalcRequest& request) const override {
    const double t = request.source.time_ms(request.row);
    const auto race = race_at(context_, t);
    if (!race) return std::nullopt;
    // Positive seconds before the start, negative after. Example: a start at 600000 ms and t =
    // 540000 ms give 60.
    return (race->start_ms - t) / 1000.0;
  }

 private:
  const CalcContext& context_;
};

class BelowLine final : public SingleOutput {
 public:
  explicit BelowLine(const CalcContext& context)
      : SingleOutput("BelowLineCalc", {"LatBow", "LonBow"}), context_(context) {}
  std::optional<double> compute(const CalcRequest& request) const override {
    const auto lat = request.source.value(request.row, "LatBow");
    const auto lon = request.source.value(request.row, "LonBow");
    if (!lat || !lon) return std::nullopt;
    const auto race = race_at(context_, request.source.time_ms(request.row));
    if (!race || !race->course) return std::nullopt;
    // Only the first start line counts; a start given as a single mark has no line to measure.
    const auto& course = *race->course;
    const auto start = std::find_if(course.begin(), course.end(),
                                    [](const CalcCourseElement& e) { return e.kind == CalcElementKind::StartLine; });
    if (start == course.end() || !start->second) return std::nullopt;
    // Signed distance from the great circle through both ends; near holds only within 1000 m of
    // either end, and otherwise there is no value.
    const LineDistance d = cross_track_to_line({*lat, *lon}, start->first, *start->second);
    if (!d.near) return std::nullopt;
    return d.distance;
  }

 private:
  const CalcContext& context_;
};

class RateOfTurn final : public SingleOutput {
 public:
  explicit RateOfTurn(std::string input) : SingleOutput("ROT", {input}), input_(std::move(input)) {}
  std::optional<double> compute(const CalcRequest& request) const override {
    const std::size_t row = request.row;
    // Row 0 has no previous row, and equal times would divide by zero.
    if (row == 0) return std::nullopt;
    const double t1 = request.source.time_ms(row);
    const double t0 = request.source.time_ms(row - 1);
    if (t1 == t0) return std::nullopt;
    const auto a = request.source.value(row, input_);
    const auto b = request.source.value(row - 1, input_);
    // Only the row just before is used; a missing value there gives none rather than a look
    // further back.
    if (!a || !b) return std::nullopt;
    // Headings wrap at north: 359 to 1 is a turn of +2 degrees, not -358.
    double turn = *a - *b;
    // Maps the difference into -180 up to but not including 180. Example: from 10 to 350, 340 -
    // 360·floor(520/360) = -20; exactly 180 becomes -180.
    turn -= 360.0 * std::floor((turn + 180.0) / 360.0);
    // Degrees per second.
    return turn / ((t1 - t0) / 1000.0);
  }

 private:
  std::string input_;
};

}  // namespace

std::shared_ptr<const CalcDefinition> time_utc_definition(std::span<const std::string>, const CalcContext&) {
  // Offered for every boat.
  return std::make_shared<TimeUtc>();
}

std::shared_ptr<const CalcDefinition> time_local_definition(std::span<const std::string>,
                                                            const CalcContext& context) {
  const ZoneId zone = context.event_zone();
  if (zone == NO_ZONE) return nullptr;
  return std::make_shared<TimeLocal>(zone);
}

std::shared_ptr<const CalcDefinition> time_to_gun_definition(std::span<const std::string>,
                                                             const CalcContext& context) {
  const auto fixed = context.fixed_race();
  const bool fixed_training = fixed && fixed->kind && *fixed->kind == "Training";
  // Left out only when there are no race events and either no fixed race or a fixed race of kind
  // "Training".
  if ((!fixed || fixed_training) && !context.has_race_events()) return nullptr;
  return std::make_shared<TimeToGun>(context);
}

std::shared_ptr<const CalcDefinition> below_line_definition(std::span<const std::string> names,
                                                            const CalcContext& context) {
  if (!contains_name(names, "LatBow") || !contains_name(names, "LonBow")) return nullptr;
  return std::make_shared<BelowLine>(context);
}

std::shared_ptr<const CalcDefinition> rot_definition(std::span<const std::string> names, const CalcContext&) {
  // Heading is preferred over COG when both are stored.
  if (contains_name(names, "Heading")) return std::make_shared<RateOfTurn>("Heading");
  if (contains_name(names, "COG")) return std::make_shared<RateOfTurn>("COG");
  return nullptr;
}

}  // namespace ferrow
