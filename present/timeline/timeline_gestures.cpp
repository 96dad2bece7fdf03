/*
 * Turns one frame's TrackPointer into changes of TimelineState and a GestureOutcome.
 * track_gestures converts the pointer x to a raw time and to one snapped to a race start. If
 * drag_started sets a selection drag mode, the frame drives that drag; otherwise it scrubs or
 * seeks, and the scrub pauses and resumes the PlaybackClock. Zoom, pan, following the playhead and
 * Escape are separate calls on the same state. end_abandoned_scrub closes a scrub whose release
 * never arrives.
 */
#include "present/timeline/timeline_gestures.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "present/clamp.h"

namespace present {
namespace {

constexpr float kPillMinWidth = 52;
constexpr float kPillGap = 3;
constexpr float kClearButtonSize = 12;

double seconds_between(SteadyInstant from, SteadyInstant to) {
  return std::chrono::duration<double>(to - from).count();
}

// The time under x, snapped to a race start within 6 pt.
double snapped_time(const TimelineModel& model, const TimelineGeometry& geometry, const TimelineView& view,
                    double raw) {
  // Converts 6 pt into seconds at the current zoom: a 600 pt track showing 60 s gives a tolerance
  // of 0.6 s.
  const double tolerance = kSnapDistance / geometry.track_width * view_span(view);
  return model.nearest_snap_target(raw, tolerance).value_or(raw);
}

// A negative time, as a view reaching before 0 can give, seeks to 0.
void push_seek(GestureOutcome& outcome, double t) { outcome.seeks.push_back(std::max(t, 0.0)); }

// Where a selection's edges are, from the track area's left edge (not clamped).
std::pair<double, double> edge_offsets(const TimelineGeometry& geometry, const TimelineView& view,
                                       const TimeSelection& selection) {
  const double span = view_span(view);
  return {(selection.start - view.start) / span * geometry.track_width,
          (selection.end - view.start) / span * geometry.track_width};
}

void start_selection_drag(TimelineState& state, const TimelineGeometry& geometry, const TimelineModel& model,
                          const TrackPointer& pointer, float x) {
  // drag_started fires only after the move threshold, so the pointer is already away from the
  // press. The drag is measured from press_x when known.
  const float press_x = pointer.press_x.value_or(x);
  SelectionDrag& drag = state.selection_drag;
  // Each drag starts from a blank SelectionDrag, so no mode or flag from the previous drag carries
  // over.
  drag = SelectionDrag{};
  drag.press_x = press_x - geometry.track_left;
  const double raw = time_at_x(geometry, state.view, press_x);
  drag.press_time = snapped_time(model, geometry, state.view, raw);
  drag.selection_at_press = state.selection;
  // Shift always starts a new range, even over an existing selection's edges.
  if (pointer.shift) {
    drag.mode = SelectionDragMode::NewRange;
    return;
  }
  if (!state.selection || geometry.track_width <= 0) return;
  const auto [sx, ex] = edge_offsets(geometry, state.view, *state.selection);
  // The start edge is tried first, so on a selection narrower than 16 pt, where both edges are in
  // reach, the start wins. Flag 0 is the start and 1 the end, as in ordered_range.
  if (std::fabs(drag.press_x - sx) <= kEdgeGrabDistance) {
    drag.mode = SelectionDragMode::MoveEdge;
    drag.flag = 0;
  } else if (std::fabs(drag.press_x - ex) <= kEdgeGrabDistance) {
    drag.mode = SelectionDragMode::MoveEdge;
    drag.flag = 1;
  } else if (sx < drag.press_x && drag.press_x < ex && pointer.alt) {
    drag.mode = SelectionDragMode::MoveRange;
    // The range moves with the pointer from where it was pressed: a race start near the
    // press must not make it jump.
    drag.press_time = raw;
  }
}

void drag_selection(TimelineState& state, const TimelineGeometry& geometry, const TimeSpan& data, float x, double t,
                    double t_raw) {
  SelectionDrag& drag = state.selection_drag;
  switch (drag.mode) {
    case SelectionDragMode::NewRange: {
      // Within 4 pt of the press nothing changes and flag stays 0, which makes the release a seek
      // instead of a range.
      if (std::fabs(x - geometry.track_left - drag.press_x) < kNewRangeDistance) return;
      // Orders the ends and clamps them to the data span. A press at 10 s and pointer at 4 s, with
      // data from 5 s, gives 5..10 s.
      const double a = std::max(std::min(drag.press_time, t), data.lo);
      const double b = std::min(std::max(drag.press_time, t), data.hi);
      if (std::isfinite(drag.press_time) && std::isfinite(t) && drag.press_time != t && a < b) {
        state.selection = TimeSelection{a, b};
      } else {
        state.selection.reset();
      }
      // Flag 1 records that a range was drawn or cleared, so the release does not also seek.
      drag.flag = 1;
      return;
    }
    case SelectionDragMode::MoveEdge: {
      if (!state.selection) return;
      // The dragged edge may cross the other. ordered_range swaps the ends, so dragging the end
      // below the start makes it the new start.
      const auto range = ordered_range(drag.flag, t, state.selection->start, state.selection->end);
      if (!range) return;
      const double a = std::max(range->first, data.lo);
      const double b = std::min(range->second, data.hi);
      if (!(b > a)) return;
      state.selection = TimeSelection{a, b};
      // The flag becomes the edge nearest the pointer, so the same edge keeps following it after a
      // crossing. For example, with start 10 s, dragging the end from 20 s to 5 s gives 5..10 s
      // and flag 0.
      drag.flag = std::fabs(b - t) < std::fabs(a - t) ? 1 : 0;
      return;
    }
    case SelectionDragMode::MoveRange: {
      if (!drag.selection_at_press) return;
      const TimeSelection& at_press = *drag.selection_at_press;
      // The raw time keeps the slide smooth. Delta is bounded so neither end leaves the data span:
      // a 10..20 s range with data up to 25 s moves at most 5 s later.
      double delta = t_raw - drag.press_time;
      delta = std::min(std::max(delta, data.lo - at_press.start), data.hi - at_press.end);
      // A NaN or infinite delta would produce a non-finite selection, so the selection is left as
      // it was.
      if (!std::isfinite(delta)) return;
      state.selection = TimeSelection{at_press.start + delta, at_press.end + delta};
      return;
    }
    case SelectionDragMode::None:
      return;
  }
}

void scrub(TimelineState& state, const TimelineGeometry& geometry, const TrackPointer& pointer, PlaybackClock& clock,
           SteadyInstant now, double t, double t_raw, GestureOutcome& outcome) {
  Scrub& s = state.scrub;
  // Each drag starts Pending, remembering the raw press time and whether the clock was playing.
  if (pointer.drag_started) s = Scrub{t_raw, !clock.paused, ScrubState::Pending, std::nullopt};
  if (pointer.dragging) {
    outcome.repaint = true;
    const double span = view_span(state.view);
    // The scrub turns Active once the pointer is more than 3 pt, measured in time, from the press.
    // A playing clock is paused only then, and last_seek is cleared so that frame seeks at once.
    if (s.state == ScrubState::Pending && geometry.track_width > 0 &&
        std::fabs(t_raw - s.press_time) > span * kScrubStartDistance / geometry.track_width) {
      s.state = ScrubState::Active;
      if (s.was_playing) {
        clock.pause(now);
        outcome.clock_changed = true;
        s.last_seek.reset();
      }
    }
    // A playing clock is left alone until the drag passes 3 pt, so a small wobble neither pauses
    // nor seeks.
    if (s.state == ScrubState::Pending && s.was_playing) return;
    outcome.scrub_line = t;
    // Seeks are throttled to one per 0.1 s, while the scrub line follows every frame.
    if (!s.last_seek || seconds_between(*s.last_seek, now) >= kScrubSeekInterval) {
      s.last_seek = now;
      push_seek(outcome, t);
    }
    return;
  }
  if (pointer.drag_released) {
    s.last_seek.reset();
    // A release seeks if no Pending scrub was set, or if the clock was paused at the start. If it
    // was playing, the release seeks and resumes only when the scrub went Active; a short drag
    // then changes nothing.
    const ScrubState previous = std::exchange(s.state, ScrubState::Ended);
    if (previous == ScrubState::Ended) {
      push_seek(outcome, t);
    } else if (s.was_playing) {
      if (previous == ScrubState::Active) {
        push_seek(outcome, t);
        // Resumes only if the clock is still paused, so a clock restarted meanwhile is not played
        // again.
        if (clock.paused) {
          clock.play(now);
          outcome.clock_changed = true;
        }
      }
    } else {
      push_seek(outcome, t);
    }
    return;
  }
  if (pointer.clicked) {
    // A click seeks at once and resets the throttle for the next scrub.
    s.last_seek.reset();
    push_seek(outcome, t);
  }
}

}  // namespace

void apply_zoom_and_pan(TimelineState& state, const TimelineGeometry& geometry, const TimeSpan& data,
                        const TrackPointer& pointer) {
  // Nothing happens unless the track is hovered. Zooming needs a pointer x as its anchor, but
  // panning does not.
  if (!pointer.hovered) return;
  if (pointer.x) {
    const double anchor = time_at_x(geometry, state.view, *pointer.x);
    if (std::fabs(pointer.zoom_factor - 1.0) > kZoomFactorDeadBand) {
      // The time under the pointer is the anchor, and the pinch factor is passed inverted as 1 /
      // zoom_factor.
      zoom_view_about(state.view, anchor, 1.0 / pointer.zoom_factor, data.lo, data.hi);
      state.view_locked = false;
    }
    if (std::fabs(pointer.scroll_y) > kScrollDeadBand) {
      // Wheel zoom is exponential in the scroll: 100 pt up passes exp(−0.15) ≈ 0.86.
      zoom_view_about(state.view, anchor, std::exp(-kWheelZoomRate * pointer.scroll_y), data.lo, data.hi);
      state.view_locked = false;
    }
  }
  if (std::fabs(pointer.scroll_x) > kScrollDeadBand) {
    // Scrolled points become seconds at the current scale. +30 pt on a 600 pt track showing 60 s
    // pans by −3 s.
    pan_view(state.view, -pointer.scroll_x / geometry.track_width * view_span(state.view), data.lo, data.hi);
    state.view_locked = false;
  }
}

void follow_playhead(TimelineState& state, const TimeSpan& data, bool playing, double playhead) {
  if (auto view = follow_playhead_view(state.view.start, state.view.end, state.view_locked, playing, playhead, data.lo,
                                       data.hi)) {
    state.view = *view;
  }
}

void handle_escape(TimelineState& state, bool escape_pressed, bool popup_open) {
  if (escape_pressed && !popup_open) clear_selection(state);
}

void clear_selection(TimelineState& state) {
  state.selection.reset();
  state.selection_drag.mode = SelectionDragMode::None;
}

std::optional<std::pair<double, double>> ordered_range(std::uint8_t edge, double time, double start, double end) {
  // Edges other than 0 and 1 leave the range as given.
  if (edge > 1) return std::make_pair(start, end);
  const double other = edge == 0 ? end : start;
  // Equal ends would make an empty range, so none is returned.
  if (!std::isfinite(time) || !std::isfinite(other) || time == other) return std::nullopt;
  return std::make_pair(std::min(time, other), std::max(time, other));
}

GestureOutcome track_gestures(TimelineState& state, const TimelineGeometry& geometry, const TimelineModel& model,
                              const TrackPointer& pointer, PlaybackClock& clock, SteadyInstant now) {
  GestureOutcome outcome;
  // Hover-only frames do nothing here; they are handled by apply_zoom_and_pan.
  const bool active = pointer.drag_started || pointer.dragging || pointer.drag_released || pointer.clicked;
  if (!active || !pointer.x) return outcome;
  const float x = *pointer.x;
  const double t_raw = time_at_x(geometry, state.view, x);
  const double t = snapped_time(model, geometry, state.view, t_raw);
  // The mode is decided once per drag, at drag_started; later frames of that drag only read it.
  if (pointer.drag_started) start_selection_drag(state, geometry, model, pointer, x);

  if (state.selection_drag.mode != SelectionDragMode::None) {
    outcome.repaint = true;
    if (pointer.dragging) drag_selection(state, geometry, model.data_span, x, t, t_raw);
    if (pointer.drag_released || pointer.clicked) {
      const SelectionDrag& drag = state.selection_drag;
      // A new range that was never drawn (flag still 0) seeks on release, as a click would.
      if (drag.mode == SelectionDragMode::NewRange && drag.flag == 0) push_seek(outcome, t);
      // The mode returns to None on every release or click, so the next gesture can scrub.
      state.selection_drag.mode = SelectionDragMode::None;
    }
    return outcome;
  }
  // A press on the clear button belongs to the button, not to a seek.
  if (pointer.over_clear_button) return outcome;
  scrub(state, geometry, pointer, clock, now, t, t_raw, outcome);
  return outcome;
}

bool end_abandoned_scrub(TimelineState& state, PlaybackClock& clock, SteadyInstant now) {
  state.selection_drag.mode = SelectionDragMode::None;
  Scrub& s = state.scrub;
  // An Ended scrub has nothing left to undo.
  if (s.state == ScrubState::Ended) return false;
  const ScrubState previous = std::exchange(s.state, ScrubState::Ended);
  s.last_seek.reset();
  // As on a release, playback resumes only if this scrub paused it.
  if (s.was_playing && previous == ScrubState::Active && clock.paused) {
    clock.play(now);
    return true;
  }
  return false;
}

TimelineCursor timeline_cursor(const TimelineState& state, const TimelineGeometry& geometry,
                               std::optional<float> pointer_x, bool alt) {
  switch (state.selection_drag.mode) {
    case SelectionDragMode::MoveEdge:
      return TimelineCursor::ResizeHorizontal;
    case SelectionDragMode::MoveRange:
      return TimelineCursor::GrabbingHand;
    case SelectionDragMode::NewRange:
      return TimelineCursor::Unchanged;
    case SelectionDragMode::None:
      break;
  }
  if (!state.selection || !pointer_x) return TimelineCursor::Unchanged;
  const auto [sx, ex] = edge_offsets(geometry, state.view, *state.selection);
  const double px = *pointer_x - geometry.track_left;
  if (std::fabs(px - sx) <= kEdgeGrabDistance || std::fabs(px - ex) <= kEdgeGrabDistance) {
    return TimelineCursor::ResizeHorizontal;
  }
  if (sx < px && px < ex && alt) return TimelineCursor::OpenHand;
  return TimelineCursor::Unchanged;
}

std::string selection_length_text(double seconds) {
  // NaN, infinity, zero and negative lengths all show "0 s".
  if (!std::isfinite(seconds) || !(seconds > 0)) return "0 s";
  const double whole = std::round(seconds);
  // Below 59.5 s the text has one decimal: 12.34 shows "12.3 s". 59.6 rounds to 60 and shows
  // "1:00".
  if (whole < 60) return fmt::format("{:.1f} s", seconds);
  // The length is capped at 1e18 before the cast, keeping it inside the uint64 range.
  const auto s = static_cast<std::uint64_t>(std::min(whole, 1e18));
  if (s < 3600) return fmt::format("{}:{:02}", s / 60, s % 60);
  // 3725 s shows "1:02:05".
  return fmt::format("{}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
}

std::optional<SelectionPill> selection_pill(const TimelineGeometry& geometry, float x0, float x1, float text_width) {
  // A selection 52 pt wide or narrower, or a NaN width, gets no pill.
  if (!(x1 - x0 > kPillMinWidth)) return std::nullopt;
  SelectionPill pill;
  pill.width = text_width + kPillGap + kClearButtonSize;
  // The pill is centred on the selection but never starts left of x0 + 1, so a wide text runs off
  // to the right.
  pill.left = std::max((x0 + x1) / 2 - pill.width / 2, x0 + 1);
  pill.button_left = pill.left + text_width + kPillGap;
  pill.button_top = geometry.top + 1;
  pill.button_size = kClearButtonSize;
  return pill;
}

std::pair<float, float> selection_x_range(const TimelineGeometry& geometry, const TimelineView& view,
                                          const TimeSelection& selection) {
  return {geometry.clamp_to_track(x_of_time(geometry, view, selection.start)),
          geometry.clamp_to_track(x_of_time(geometry, view, selection.end))};
}

}  // namespace present
