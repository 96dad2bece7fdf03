/*
 * Reads the race in force at a time from the presentation model and turns it into a leg number, a
 * tactical span, and the label and code the map legend shows for that span.
 */
#include "present/map/race_phase.h"

#include <cstdio>

#include "present/leg_and_zoom.h"
#include "present/map/track_queries.h"

namespace present {

std::optional<std::uint64_t> race_phase_at(const PresentationModel& model, std::span<const std::string> boat_keys,
                                           double t) {
  const MapCourse* race = race_at(model.map, t);
  if (race == nullptr) return std::nullopt;
  std::optional<double> leg_value;
  // The primary boat's Leg channel is read only when the analysis's race at t is the map's race;
  // otherwise leg_value stays empty and leg_number_at works from the gun alone.
  if (!boat_keys.empty() && race_number_at(model.analysis, t) == race->race_index) {
    leg_value = sample_boat_channel_at(model.analysis, boat_keys.front(), "Leg", t);
  }
  return leg_number_at(t, race->gun(), leg_value);
}

std::optional<TacticalSpan> tactical_span_at(const PresentationModel& model, double t) {
  std::optional<RaceWindow> window;
  if (const MapCourse* race = race_at(model.map, t)) window = RaceWindow{race->gun(), race->end};
  return tactical_range_at(t, std::span<const TimelineLeg>(model.timeline.legs), window);
}

std::optional<std::string> tactical_span_label(const std::optional<TacticalSpan>& span) {
  if (!span) return std::nullopt;
  return span->type == TacticalSpan::Type::PreStart ? "Pre-start" : "Leg";
}

std::uint8_t legend_leg_kind(const std::optional<TacticalSpan>& span) {
  // No span, a pre-start span and a plain LegKind::Leg all give 255.
  if (!span || span->type != TacticalSpan::Type::Leg) return 255;
  switch (span->kind) {
    case LegKind::Upwind: return 0;
    case LegKind::Downwind: return 1;
    case LegKind::Reach: return 2;
    case LegKind::Leg: break;
  }
  return 255;
}

std::string format_trimmed_number(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  std::string text = buffer;
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text.empty() ? "0" : text;
}

}  // namespace present
