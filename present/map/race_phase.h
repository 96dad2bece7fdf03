#pragma once
// Where the racing stands at a time, as the map's colouring and bearing read it: the leg the
// primary boat sails, and the stretch of time tactical colouring covers (the pre-start window,
// else the leg in force).

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "present/map/wind_colouring.h"
#include "present/presentation_model.h"
#include "present/timeline/timeline_model.h"

namespace present {

// The current leg number of the race at t: the primary boat's "Leg" channel when the race the
// calculation library sees at t is this one and the value is a whole number of at least 1;
// else leg 1 from five minutes before the gun to one minute after it; none without a race.
std::optional<std::uint64_t> race_phase_at(const PresentationModel& model, std::span<const std::string> boat_keys,
                                           double t);

using TacticalSpan = TacticalRange<LegKind>;

// The pre-start window around the gun of the race at t, else the longest timeline leg holding
// t clipped to that race; none otherwise.
std::optional<TacticalSpan> tactical_span_at(const PresentationModel& model, double t);

// "Pre-start" or "Leg"; none without a span.
std::optional<std::string> tactical_span_label(const std::optional<TacticalSpan>& span);

// The legend's leg kind: 0 upwind, 1 downwind, 2 reach, 255 for a span that is no such leg.
std::uint8_t legend_leg_kind(const std::optional<TacticalSpan>& span);

// Two decimals with trailing zeros and then a trailing point removed; "0" when nothing is left.
std::string format_trimmed_number(double value);

}  // namespace present
