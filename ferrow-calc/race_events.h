#pragma once
// Which race event is in force at a time.

#include "ferrow-calc/calc_types.h"

#include <optional>
#include <span>
#include <string_view>

namespace ferrow {

// A reference to the event as a race: its start, end, kind and course.
RaceRef race_ref(const RaceEvent& event);

// The race of a row: the context's fixed race, else the race event of RACE_KINDS in force at t_ms.
std::optional<RaceRef> race_at(const CalcContext& context, double t_ms);

// The event in force at t_ms whose start is nearest to it (the earlier in the list on a tie).
// With `kinds`, only events without a kind or of one of those kinds take part. An event is in
// force from its start (5 minutes before it unless it is "Training") to its end (5 minutes after
// the start when it has none, and always for "PracticeStart"), both ends included.
const RaceEvent* find_race_event_at(double t_ms, std::span<const RaceEvent> events,
                                    std::optional<std::span<const std::string_view>> kinds);

}  // namespace ferrow
