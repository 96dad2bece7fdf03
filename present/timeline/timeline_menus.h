#pragma once
// The choices of a window's timeline menus: the zoom menu's rows and what a row does to the
// view, and the comment menu of the track area (where it was asked for, which comment it
// offers to delete, and finding that comment again after the model was rebuilt).

#include <optional>
#include <string>
#include <vector>

#include "present/timeline/timeline_geometry.h"
#include "present/timeline/timeline_model.h"
#include "present/timeline/timeline_state.h"

namespace present {

struct ZoomMenuRow {
  std::string label;
  bool ticked = false;
  ZoomPreset preset;
};

// "All Races", then one row per race, the current preset ticked.
std::vector<ZoomMenuRow> zoom_menu_rows(const TimelineModel& model, const ZoomPreset& current);

// All races: the data span; race n: its zoom range when there is one. The view set is
// locked; false when nothing changed.
bool apply_zoom_choice(TimelineState& state, const TimelineModel& model, const ZoomPreset& choice);

// A secondary-button press or release in this frame.
struct SecondaryButtonEvent {
  bool down = false;
  float x = 0;
  float y = 0;
  bool on_track = false;  // a press on the visible track area, nothing above it, off the clear button
};

inline constexpr float kCommentPickDistance = 8;

// Takes the frame's secondary-button events: a press on the track area waits for its release,
// which asks for the comment menu at the press's time and picks the comment within 8 pt.
// True when the menu was asked for in this frame.
bool take_secondary_button(TimelineState& state, const TimelineGeometry& geometry, const TimelineModel& model,
                           const std::vector<SecondaryButtonEvent>& events);

// The comment nearest to `time` within `tolerance` (the earlier of two equally near); none
// when there is none or it belongs to no boat.
std::optional<TimelineEvent> nearest_timeline_event(const std::vector<TimelineEvent>& comments, double time,
                                                    double tolerance);
// The current comment a stored copy refers to; none when it is gone or no longer unambiguous.
std::optional<TimelineEvent> find_timeline_event(const std::vector<TimelineEvent>& comments,
                                                 const TimelineEvent& stored);

// "Add Comment at HH:MM:SS…" in the document's clock.
std::string add_comment_label(const TimelineModel& model, double time);
// "Delete Comment “preview”", or "Delete Comment" for a comment without text.
std::string delete_comment_label(std::string_view text);

}  // namespace present
