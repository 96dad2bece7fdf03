/*
 * Converts between the analysis and the calculation library. BoatChannelSource lets the library
 * read a boat by channel name, stored columns before calculated ones, with NaN and missing rows
 * read as no value. RaceTableContext answers race lookups from the shared race table; races and
 * course elements become library records, and those that do not read are skipped. The name
 * questions drop "TimeUTC" and "TimeLocal". compute_derived_channels runs the library's calculator
 * over a source and keeps only new channels that have a finite value.
 */
#include "present/analysis/calc_bridge.h"

#include <cmath>

#include "base/time/utc.h"
#include "ferrow-calc/calculator.h"
#include "ferrow-calc/race_events.h"
#include "present/analysis/analysis_boats.h"

namespace present {
namespace {

// Both clock names are removed from the offered names and from the computed output.
bool is_time_channel(std::string_view name) { return name == "TimeUTC" || name == "TimeLocal"; }

// Missing or unparsable text gives none; the parsed seconds are scaled to the library's
// milliseconds.
std::optional<double> iso_ms(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const auto seconds = base::parse_iso_time(*text);
  if (!seconds) return std::nullopt;
  return *seconds * 1000.0;
}

}  // namespace

const datasource::Column* BoatChannelSource::find(std::string_view name) const {
  // DerivedColumns is a std::map with the default std::less<std::string>, so lookup needs a
  // std::string.
  const std::string key(name);
  if (auto it = stored_.columns.find(key); it != stored_.columns.end()) return &it->second;
  if (derived_) {
    if (auto it = derived_->find(key); it != derived_->end()) return &it->second;
  }
  return nullptr;
}

bool BoatChannelSource::has_channel(std::string_view name) const { return find(name) != nullptr; }

std::vector<std::string> BoatChannelSource::channel_names() const {
  // Stored names come first, then calculated names not already stored, in the map's byte order, so
  // no name appears twice.
  std::vector<std::string> names = stored_.channel_names();
  if (derived_) {
    for (const auto& [name, _] : *derived_) {
      if (!stored_.has_channel(name)) names.push_back(name);
    }
  }
  return names;
}

std::optional<double> BoatChannelSource::value(std::size_t row, std::string_view name) const {
  const datasource::Column* column = find(name);
  // A missing column or a row past its end gives none, as does NaN, so the library sees gaps
  // rather than values.
  if (!column || row >= column->size()) return std::nullopt;
  const double v = column->slice()[row];
  if (std::isnan(v)) return std::nullopt;
  return v;
}

std::optional<ferrow::RaceRef> RaceTableContext::race_event_at(double t_ms,
                                                               std::span<const std::string_view> kinds) const {
  const ferrow::RaceEvent* event = ferrow::find_race_event_at(t_ms, races_.events, kinds);
  if (!event) return std::nullopt;
  return ferrow::race_ref(*event);
}

std::optional<ferrow::RaceEvent> race_event_from_race(const datasource::Race& race, std::size_t race_index,
                                                      std::vector<std::size_t>& race_indices) {
  const auto start = iso_ms(race.start_time);
  // A race without a readable start is skipped entirely; its end time is optional and may stay
  // none.
  if (!start) return std::nullopt;
  ferrow::RaceEvent event;
  event.time_ms = *start;
  event.end_ms = iso_ms(race.end_time);
  event.kind = race.race_type;
  if (race.course) event.course = convert_course_elements(race.course->elements);
  // Appended only after the start has read, so each recorded index pairs with the event returned.
  race_indices.push_back(race_index);
  return event;
}

std::optional<ferrow::CalcCourseElement> calc_element_from_course_element(const datasource::CourseElement& element) {
  using Kind = ferrow::CalcElementKind;
  // An element needs a type and a first coordinate; an unknown type is dropped, and the second
  // coordinate is optional.
  if (!element.type || !element.coord1) return std::nullopt;
  Kind kind;
  const std::string& type = *element.type;
  if (type == "StartLine") {
    kind = Kind::StartLine;
  } else if (type == "FinishLine") {
    kind = Kind::FinishLine;
  } else if (type == "Gate") {
    kind = Kind::Gate;
  } else if (type == "Mark") {
    kind = Kind::Mark;
  } else if (type == "Offset") {
    kind = Kind::Offset;
  } else {
    return std::nullopt;
  }
  ferrow::CalcCourseElement out;
  out.kind = kind;
  out.first = {element.coord1->lat, element.coord1->lon};
  if (element.coord2) out.second = ferrow::Position{element.coord2->lat, element.coord2->lon};
  return out;
}

std::vector<ferrow::CalcCourseElement> convert_course_elements(const std::vector<datasource::CourseElement>& elements) {
  std::vector<ferrow::CalcCourseElement> out;
  for (const auto& element : elements) {
    if (auto converted = calc_element_from_course_element(element)) out.push_back(*converted);
  }
  return out;
}

std::vector<std::string> match_stored_channel_names(const std::set<std::string>& wanted,
                                                    const std::vector<std::string>& stored) {
  // The set is copied in its byte order, so the result follows the sorted wanted names.
  return resolve_channel_names({wanted.begin(), wanted.end()}, stored);
}

std::vector<std::string> calculable_channels(const std::vector<std::string>& stored,
                                             const ferrow::CalcContext& context) {
  std::vector<std::string> names = ferrow::available_channel_names(stored, context);
  std::erase_if(names, [](const std::string& name) { return is_time_channel(name); });
  return names;
}

std::set<std::string> required_stored_channels(const std::vector<std::string>& stored,
                                               const std::set<std::string>& wanted,
                                               const ferrow::CalcContext& context) {
  // Wanted names are first matched to the stored spelling, so a wanted "speed" finds a stored
  // "Speed".
  return ferrow::required_source_channels(match_stored_channel_names(wanted, stored), stored, context);
}

std::map<std::string, std::vector<double>> compute_derived_channels(const ferrow::LogDataSource& source,
                                                                    const ferrow::CalcContext& context,
                                                                    const std::vector<std::string>& stored) {
  std::map<std::string, std::vector<double>> out;
  // A source without rows returns an empty map before any calculator is built.
  if (source.is_empty()) return out;
  const ferrow::ChannelCalculator calculator = ferrow::build_channel_calculator(source, context);
  for (const std::string& name : calculator.available()) {
    // Skips names the calculator cannot produce, the clock channels and names stored lists.
    if (!calculator.has_output(name) || is_time_channel(name) || ferrow::contains_name(stored, name)) continue;
    std::vector<double> values = calculator.values(name);
    // A channel of only NaN or infinite values is left out.
    const bool any_finite = std::any_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
    if (any_finite) out.insert_or_assign(name, std::move(values));
  }
  return out;
}

}  // namespace present
