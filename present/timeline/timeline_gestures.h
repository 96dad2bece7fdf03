#pragma once
// What the pointer and the keyboard do on a window's timeline, as plain transitions of its
// TimelineState: wheel zoom and pan, following the playhead, Escape, the selection's drags
// (new range, edge, whole range), seeking by click and scrubbing by drag. The GUI reads its
// input into a TrackPointer; the outcome says what to seek to and whether to repaint.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "present/playback/playback_clock.h"
#include "present/timeline/timeline_geometry.h"
#include "present/timeline/timeline_model.h"
#include "present/timeline/timeline_state.h"

namespace present {

inline constexpr float kSnapDistance = 6;
inline constexpr float kEdgeGrabDistance = 8;
inline constexpr float kNewRangeDistance = 4;
inline constexpr float kScrubStartDistance = 3;
inline constexpr double kScrubSeekInterval = 0.1;  // seconds
inline constexpr double kWheelZoomRate = 0.0015;   // per scroll point
inline constexpr double kZoomFactorDeadBand = 0.001;
inline constexpr float kScrollDeadBand = 0.1f;

// One frame's input on the track area.
struct TrackPointer {
  bool hovered = false;
  std::optional<float> x;  // the pointer's x while it hovers or holds the primary button
  float scroll_x = 0;      // points; positive right
  float scroll_y = 0;      // points; positive up
  float zoom_factor = 1;
  bool shift = false;
  bool alt = false;
  // The primary button on the track area.
  bool drag_started = false;   // the press moved past the drag threshold in this frame
  bool dragging = false;       // a drag is under way (also in its first frame)
  bool drag_released = false;  // the drag ended in this frame (released, or the track lost it)
  bool clicked = false;        // pressed and released without a drag
  std::optional<float> press_x;
  bool over_clear_button = false;
};

struct GestureOutcome {
  std::vector<double> seeks;  // each at least 0
  bool repaint = false;
  bool clock_changed = false;  // the scrub paused or resumed the clock
  std::optional<double> scrub_line;  // the scrub's time, drawn as a line
};

// Zoom about the pointer and pan, while the track area is hovered; each clears the lock.
void apply_zoom_and_pan(TimelineState& state, const TimelineGeometry& geometry, const TimeSpan& data,
                        const TrackPointer& pointer);

// Brings the playhead back into an unlocked view while playing.
void follow_playhead(TimelineState& state, const TimeSpan& data, bool playing, double playhead);

// Escape clears the selection and any selection drag, unless a popup or panel has it.
void handle_escape(TimelineState& state, bool escape_pressed, bool popup_open);

// The range after moving one end: edge 0 moves the start, 1 the end; (smaller, larger).
// None when the time or the other end is not finite or they are equal; another edge value
// gives the range unchanged.
std::optional<std::pair<double, double>> ordered_range(std::uint8_t edge, double time, double start, double end);

// The primary button's gestures: selection drags, seeks, scrubs (pausing and resuming the
// clock at `now`).
GestureOutcome track_gestures(TimelineState& state, const TimelineGeometry& geometry, const TimelineModel& model,
                              const TrackPointer& pointer, PlaybackClock& clock, SteadyInstant now);

// Ends a scrub whose release will never come (the track area lost the press, the window
// went): as a release, it resumes playback it paused. True when the clock changed.
bool end_abandoned_scrub(TimelineState& state, PlaybackClock& clock, SteadyInstant now);

// Drops the selection and its drag, as the selection's clear button does.
void clear_selection(TimelineState& state);

enum class TimelineCursor { Unchanged, ResizeHorizontal, OpenHand, GrabbingHand };

// The pointer's look over the track area (outside the clear button).
TimelineCursor timeline_cursor(const TimelineState& state, const TimelineGeometry& geometry,
                               std::optional<float> pointer_x, bool alt);

// "12.3 s", "1:01", "1:02:05"; "0 s" for a length that is not a positive number.
std::string selection_length_text(double seconds);

// The selection's length pill and its clear button, on a selection wider than 52 pt.
struct SelectionPill {
  float left = 0;   // of the text
  float width = 0;  // text, gap and button
  float button_left = 0;
  float button_top = 0;
  float button_size = 12;
};
std::optional<SelectionPill> selection_pill(const TimelineGeometry& geometry, float x0, float x1, float text_width);

// The selection's x range, clamped to the track area.
std::pair<float, float> selection_x_range(const TimelineGeometry& geometry, const TimelineView& view,
                                          const TimeSelection& selection);

}  // namespace present
