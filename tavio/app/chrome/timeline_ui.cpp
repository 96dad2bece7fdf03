/*
 * Draws and drives one document window's timeline strip on every frame. timeline_ui reads the
 * frame's pointer and lets zoom, pan, playhead following and Escape update the window's
 * TimelineState. It then creates the selection's clear button before the full-track invisible
 * button, paints the layers inside the track clip, and last runs track_gestures, whose outcome
 * becomes clock hand-offs, seek actions, repaint requests and a cursor. Drag state carries across
 * frames in the toolkit's state storage, keyed by the track widget's id. timeline_height repeats
 * the geometry call so the panel can size itself.
 */
#include "tavio/app/chrome/timeline_ui.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "present/timeline/timeline_gestures.h"
#include "tavio/app/core/app.h"
#include "tavio/app/widgets/control_places.h"
#include "tavio/app/chrome/timeline_header.h"
#include "tavio/app/chrome/timeline_menus_ui.h"
#include "tavio/app/chrome/timeline_paint.h"
#include "tavio/app/chrome/timeline_selection_ui.h"
#include "tavio/app/core/media_file_lookup.h"
#include "tavio/app/core/playback.h"

namespace tavio {
namespace {

// One wheel step in scroll points, and Ctrl+wheel's zoom: exp(points / 200).
constexpr float kWheelStepPoints = 50;
// One wheel notch is 50 points, so Ctrl+wheel zooms by exp(50/200) ≈ 1.284, and the opposite notch
// by its reciprocal ≈ 0.779.
constexpr float kZoomPointsPerE = 200;
// The distance in points a held left press must move before it counts as a drag.
constexpr float kDragThreshold = 1;

// The media files selected in the open media windows.
present::SelectedFiles selected_media_files(const App& app) {
  // Returns an empty set when there are no media windows or no analysed document, because the
  // lookup below needs that document.
  if (app.media_windows.empty() || !app.document || !app.document->model.analysis.document) return {};
  std::vector<const MediaSelection*> selections;
  for (const MediaWindow& window : app.media_windows) selections.push_back(&window.selection.selected);
  // Takes one selection pointer per media window and leaves the combining to
  // sort_dedup_timeline_items.
  return sort_dedup_timeline_items(&app.document->model.analysis.document->document, selections);
}

bool is_collapsed(const present::TimelineState& state) {
  return state.visibility == TimelineVisibility::Collapsed;
}

// The wheel, the modifiers and the hover of this frame.
present::TrackPointer read_pointer(const present::TimelineGeometry& g) {
  const ImGuiIO& io = ImGui::GetIO();
  present::TrackPointer pointer;
  // Hover needs both conditions: the window is hovered even while an item holds the press, and the
  // pointer lies in the track rectangle, which starts at track_left and so leaves out the header
  // column.
  pointer.hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                    ImGui::IsMouseHoveringRect(ImVec2(g.track_left, g.top), ImVec2(g.right, g.bottom));
  // pointer.x stays empty when the toolkit has no valid mouse position; the clear-button test
  // below depends on that.
  if (ImGui::IsMousePosValid()) pointer.x = io.MousePos.x;
  pointer.shift = io.KeyShift;
  pointer.alt = io.KeyAlt;
  const float wheel_x = io.MouseWheelH * kWheelStepPoints;
  const float wheel_y = io.MouseWheel * kWheelStepPoints;
  // Ctrl zooms from the vertical wheel only. Shift folds both axes into horizontal scroll, so a
  // vertical-only wheel pans time: Shift with one notch gives scroll_x 50. Otherwise each axis
  // scrolls its own way.
  if (io.KeyCtrl) {
    pointer.zoom_factor = std::exp(wheel_y / kZoomPointsPerE);
  } else if (io.KeyShift) {
    pointer.scroll_x = wheel_x + wheel_y;
  } else {
    pointer.scroll_x = wheel_x;
    pointer.scroll_y = wheel_y;
  }
  return pointer;
}

// The primary button on the track area's widget (the last item): drags past 1 pt, their end,
// and clicks. The toolkit keeps whether a drag was under way by the widget's id.
void read_track_button(present::TrackPointer& pointer, bool pressed) {
  const ImGuiID id = ImGui::GetItemID();
  ImGuiStorage* storage = ImGui::GetStateStorage();
  // Holds the dragging flag stored at the end of the previous frame's call.
  const bool was_dragging = storage->GetBool(id, false);
  const bool primary = ImGui::IsItemActive() && ImGui::IsMouseDown(ImGuiMouseButton_Left);
  const bool dragging = primary && ImGui::IsMouseDragPastThreshold(ImGuiMouseButton_Left, kDragThreshold);
  pointer.dragging = dragging;
  // drag_started is true only on the first frame the press is past the threshold.
  pointer.drag_started = dragging && !was_dragging;
  // A drag ends on release, and also when the widget loses the press without one.
  pointer.drag_released = was_dragging && !dragging;
  // A release that ends a drag is not also reported as a click.
  pointer.clicked = pressed && !was_dragging && ImGui::IsMouseReleased(ImGuiMouseButton_Left);
  if (primary || pointer.drag_released || pointer.clicked) {
    // press_x is where the left button went down, not where it is now, so gestures can measure
    // from the start of the press.
    pointer.press_x = ImGui::GetIO().MouseClickedPos[ImGuiMouseButton_Left].x;
  }
  // Stored for the next frame. Once the press ends, false is stored, so drag_released fires on
  // exactly one frame.
  storage->SetBool(id, dragging);
}

void set_cursor(present::TimelineCursor cursor) {
  switch (cursor) {
    case present::TimelineCursor::ResizeHorizontal:
      ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
      break;
    // Neither the toolkit nor SDL has an open or a grabbing hand.
    case present::TimelineCursor::OpenHand:
    case present::TimelineCursor::GrabbingHand:
      // Both hand cursors fall back to the four-way move cursor.
      ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeAll);
      break;
    case present::TimelineCursor::Unchanged:
      break;
  }
}

// The selected files over each group's coverage.
void paint_selected_files(const TimelinePainter& p, const present::PresentationModel& model,
                          const present::SelectedFiles& selected) {
  if (selected.empty()) return;
  const std::vector<present::CoverageBand>& bands = model.timeline.bands;
  // The band index i is the track row. Each band's plan is found by key, and a band with no
  // matching plan gets no outline.
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const auto plan = std::find_if(model.plans.begin(), model.plans.end(),
                                   [&](const present::MediaGroupPlan& m) { return m.key == bands[i].key; });
    if (plan != model.plans.end()) paint_coverage(p, present::selection_coverage_band(*plan, selected), i, true);
  }
}

}  // namespace

void timeline_ui(App& app, platform::WindowId window_id, bool popup_open, std::vector<Action>& actions) {
  if (!app.document || !app.gpu) return;
  const present::SelectedFiles selected = selected_media_files(app);
  const auto found = app.windows.find(window_id);
  if (found == app.windows.end()) return;
  DocumentWindow& window = found->second;
  OpenDocument& document = *app.document;
  const present::PresentationModel& model = document.model;
  const present::TimelineModel& timeline = model.timeline;
  present::TimelineState& state = window.timeline;

  const platform::Instant now = platform::Clock::now();
  const double playhead = document.clock.now(now);
  const bool playing = !document.clock.paused;

  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 0.0f);
  // The geometry depends on the content width, the number of bands and the collapsed state.
  const present::TimelineGeometry g =
      present::timeline_geometry(origin.x, origin.y, width, timeline.bands.size(), is_collapsed(state));

  present::TrackPointer pointer = read_pointer(g);
  // Zoom and pan are applied before painting, so this frame's wheel input shows at once.
  present::apply_zoom_and_pan(state, g, timeline.data_span, pointer);
  present::follow_playhead(state, timeline.data_span, playing, playhead);
  // Escape counts only on the frame it is pressed (no key repeat), and popup_open lets
  // handle_escape leave it to an open popup.
  present::handle_escape(state, ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false), popup_open);

  const GuiText text(*app.gpu->fonts);
  // The painter holds state.view by reference, so every x it computes uses the view as it stands
  // at the moment of that call.
  const TimelinePainter p{ImGui::GetWindowDrawList(), g, state.view, text};

  // The selection's clear button lies over the track area: made first, it takes the pointer
  // from the track's own widget.
  const std::optional<present::TimeSelection> drawn_selection = state.selection;
  const std::optional<SelectionLabel> label = drawn_selection ? selection_label(p, *drawn_selection) : std::nullopt;
  std::optional<ImRect> clear_button;
  if (label) {
    clear_button = ImRect(label->button_min(), label->button_max());
    ImGui::SetCursorScreenPos(label->button_min());
    if (ImGui::InvisibleButton("timeline_sel_clear", clear_button->GetSize())) {
      present::clear_selection(state);
      // The selection was cleared after its copy was taken, so a repaint is asked for to show the
      // selection gone.
      window.needs_repaint = true;
    }
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    // Requires a valid pointer x. The flag keeps the timeline cursor at the end of the frame from
    // replacing the hand cursor.
    pointer.over_clear_button = pointer.x && clear_button->Contains(ImGui::GetIO().MousePos);
  }
  ImGui::SetCursorScreenPos(ImVec2(g.track_left, g.top));
  // The height is kept at least 1 point because the toolkit's invisible button does not take a
  // zero size. Both the left and right buttons react.
  const bool pressed = ImGui::InvisibleButton("timeline_track", ImVec2(g.track_width, std::max(g.height(), 1.0f)),
                                              ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
  record_control("timeline-track");
  // Read right after the button, because item queries refer to the last item; read_track_button
  // relies on the same thing.
  const bool track_active = ImGui::IsItemActive();
  read_track_button(pointer, pressed);

  paint_backgrounds(p);
  timeline_header_rows(p, timeline.bands, HeaderAudio{model.audio_sources, document.audible_groups}, actions);
  // The header rows are drawn before the clip is pushed; the clip is popped after the scrub line.
  p.clip_to_track();
  // Layers are painted back to front: fill, races, coverage, selected-file outlines, data row,
  // selection edges, markers, ticks, and the playhead last.
  if (drawn_selection) paint_selection_fill(p, *drawn_selection);
  paint_races(p, timeline, playhead);
  for (std::size_t i = 0; i < timeline.bands.size(); ++i) paint_coverage(p, timeline.bands[i], i, false);
  paint_selected_files(p, model, selected);
  paint_data_row(p, timeline);
  if (drawn_selection) paint_selection_edges(p, *drawn_selection, label);
  paint_markers(p, timeline);
  paint_ticks(p, timeline);
  paint_playhead(p, timeline, playhead);

  // Gestures run after painting, so apart from the scrub line drawn below, their changes show from
  // the next frame.
  const present::GestureOutcome outcome =
      present::track_gestures(state, g, timeline, pointer, document.clock, now);
  if (outcome.scrub_line) {
    const float x = p.x(*outcome.scrub_line);
    p.draw->AddLine(ImVec2(x, g.top), ImVec2(x, g.data_bottom + 3), IM_COL32(120, 160, 255, 255), 1);
  }
  p.draw->PopClipRect();
  bool clock_changed = outcome.clock_changed;
  if (!track_active && !pointer.drag_released) {
    // When the track is not held and no drag ended this frame, an open scrub may be ended here.
    // The call comes first in the || so it always runs, and either source of change hands the
    // clock to audio.
    clock_changed = present::end_abandoned_scrub(state, document.clock, now) || clock_changed;
  }
  if (clock_changed) hand_clock_to_audio(app);
  for (double t : outcome.seeks) actions.push_back(action::SeekTo{t});
  if (outcome.repaint) window.needs_repaint = true;
  if (pointer.hovered && !pointer.over_clear_button) {
    set_cursor(present::timeline_cursor(state, g, pointer.x, pointer.alt));
  }

  // The menus are drawn after the clip rectangle is popped, so they are not confined to the track.
  if (timeline_zoom_menu(p, state, timeline)) window.needs_repaint = true;
  timeline_comment_menu(p, state, timeline, clear_button, actions);

  // The invisible buttons moved the layout cursor, so it is reset and the whole strip is reserved
  // with a Dummy.
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy(ImVec2(width, g.height()));
}

float timeline_height(const App& app, platform::WindowId window_id) {
  const auto found = app.windows.find(window_id);
  if (!app.document || found == app.windows.end()) return 0.0f;
  // Passes zero origin and width and keeps only the height, using the same band count and
  // collapsed flag that timeline_ui uses.
  return present::timeline_geometry(0, 0, 0, app.document->model.timeline.bands.size(),
                                    is_collapsed(found->second.timeline))
      .height();
}

}  // namespace tavio
