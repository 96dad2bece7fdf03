/*
 * Chooses the race event in force at a time. race_at prefers the context's fixed race and
 * otherwise asks the context for an event of RACE_KINDS. find_race_event_at scans a list, applies
 * the kind filter and each event's window, and keeps the event whose start is nearest to t.
 * race_ref builds a RaceRef that points into the event's own kind string and course, so the ref is
 * usable only while that event lives.
 */
#include "ferrow-calc/race_events.h"

#include <algorithm>
#include <cmath>

namespace ferrow {
namespace {

constexpr double WINDOW_MS = 300000.0;

bool takes_part(const RaceEvent& event, const std::optional<std::span<const std::string_view>>& kinds) {
  // Without a filter every event takes part, and an event without a kind passes any filter.
  if (!kinds || !event.kind) return true;
  return std::find(kinds->begin(), kinds->end(), std::string_view(*event.kind)) != kinds->end();
}

bool is_kind(const RaceEvent& event, std::string_view kind) { return event.kind && *event.kind == kind; }

}  // namespace

RaceRef race_ref(const RaceEvent& event) {
  RaceRef ref;
  ref.start_ms = event.time_ms;
  ref.end_ms = event.end_ms;
  if (event.kind) ref.kind = std::string_view(*event.kind);
  if (event.course) ref.course = &*event.course;
  return ref;
}

std::optional<RaceRef> race_at(const CalcContext& context, double t_ms) {
  if (auto fixed = context.fixed_race()) return fixed;
  return context.race_event_at(t_ms, RACE_KINDS);
}

const RaceEvent* find_race_event_at(double t_ms, std::span<const RaceEvent> events,
                                    std::optional<std::span<const std::string_view>> kinds) {
  const RaceEvent* best = nullptr;
  double best_distance = 0;
  for (const RaceEvent& event : events) {
    // No window opens before time_ms - 300000 or closes after the later of the end and
    // time_ms + 300000: most events are passed over here without comparing kinds.
    const double latest = event.end_ms ? std::max(*event.end_ms, event.time_ms + WINDOW_MS) : event.time_ms + WINDOW_MS;
    if (!(event.time_ms - WINDOW_MS <= t_ms && t_ms <= latest)) continue;
    if (!takes_part(event, kinds)) continue;
    // For a "Race" starting at 1,000,000 with end 2,000,000 the window is 700,000 to 2,000,000. A
    // "PracticeStart" there ignores its end and closes at 1,300,000.
    const double from = is_kind(event, "Training") ? event.time_ms : event.time_ms - WINDOW_MS;
    double until = event.time_ms + WINDOW_MS;
    if (!is_kind(event, "PracticeStart") && event.end_ms) until = *event.end_ms;
    if (!(from <= t_ms && t_ms <= until)) continue;
    const double distance = std::abs(event.time_ms - t_ms);
    // The strict `<` keeps the earlier event in the list when two starts are equally near.
    if (!best || distance < best_distance) {
      best = &event;
      best_distance = distance;
    }
  }
  return best;
}

}  // namespace ferrow
