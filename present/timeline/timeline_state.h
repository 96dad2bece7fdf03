#pragma once
// What a document window remembers of its timeline between frames: the visible time range and
// whether a zoom preset holds it, how much of the timeline is shown, the time-range selection,
// the gesture in progress on the track area and the comment the context menu acts on. Every
// time is Unix seconds.

#include <cstdint>
#include <optional>

#include "present/playback/playback_clock.h"
#include "present/timeline/timeline_model.h"
#include "present/timeline/timeline_view.h"

namespace present {

// A range of the timeline the user marked; start < end.
struct TimeSelection {
  double start = 0;
  double end = 0;

  bool operator==(const TimeSelection&) const = default;
};

enum class SelectionDragMode { None, NewRange, MoveEdge, MoveRange };

struct SelectionDrag {
  SelectionDragMode mode = SelectionDragMode::None;
  // MoveEdge: the edge dragged (0 start, 1 end). NewRange: 1 once the pointer moved far enough.
  std::uint8_t flag = 0;
  float press_x = 0;        // from the track area's left edge
  double press_time = 0;    // snapped to a race start when near one
  std::optional<TimeSelection> selection_at_press;

  bool operator==(const SelectionDrag&) const = default;
};

enum class ScrubState { Pending, Active, Ended };

// A drag on the track area that moves the playhead.
struct Scrub {
  double press_time = 0;  // unsnapped
  bool was_playing = false;
  ScrubState state = ScrubState::Ended;
  std::optional<SteadyInstant> last_seek;

  bool operator==(const Scrub&) const = default;
};

// Where the context menu was asked for: the time under the pointer and the press position.
struct CommentMenuRequest {
  double time = 0;
  float x = 0;
  float y = 0;

  bool operator==(const CommentMenuRequest&) const = default;
};

struct TimelineState {
  TimelineView view;
  // Set by the zoom presets; while set the view does not follow the playhead.
  bool view_locked = false;
  TimelineVisibility visibility = TimelineVisibility::Full;
  std::optional<TimeSelection> selection;
  SelectionDrag selection_drag;
  Scrub scrub;
  // A secondary-button press on the track area waiting for its release.
  std::optional<CommentMenuRequest> pending_secondary;
  std::optional<CommentMenuRequest> comment_menu;
  // A copy of the comment the context menu offers to delete.
  std::optional<TimelineEvent> comment_target;
};

// The timeline of a window when a document is installed or the window opens on one: the
// default view, following the playhead, no gesture or menu under way; the visibility is kept,
// and so is the part of the selection inside the model's data span (none when nothing is).
void reset_timeline_for_model(TimelineState& state, const TimelineModel& model);

// Sets the view from a zoom preset: it stays put until the user zooms or scrolls.
void set_locked_view(TimelineState& state, TimelineView view);

// Keeps the view inside the model's data span (after the span changed).
void keep_view_in_span(TimelineState& state, const TimelineModel& model);

}  // namespace present
