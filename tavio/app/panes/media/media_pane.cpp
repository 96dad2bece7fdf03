/*
 * Draws one media pane's body by choosing between a status panel and the compositor-painted
 * picture with the metrics overlay on top. draw_media_pane tests in order: workers still running,
 * no playback session for the group, a decoder failure covering the playhead, footage at the
 * playhead, then a missing file or plain lack of footage; the first case that holds decides what
 * is drawn. For sphere projections, interact_360 runs first and edits the window's View360, which
 * is then read for drawing. draw_picture fills the pane's uniform, rebuilds its bind group and
 * registers a paint callback. draw_overlay draws the rows and moves them when dragged, keeping the
 * place in the window's overlay_positions.
 */
#include "tavio/app/panes/media/media_pane.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <optional>
#include <vector>

#include "present/interop/compositor_pipeline.h"
#include "present/media_pane/media_pane_uniform.h"
#include "present/media_pane/overlay_placement.h"
#include "present/media_pane/picture_placement.h"
#include "present/media_pane/view360_input.h"
#include "present/overlay/metrics_overlay.h"
#include "present/overlay/overlay_rows.h"
#include "present/pipeline/span_failures.h"
#include "tavio/app/core/app.h"
#include "tavio/app/core/compositor.h"
#include "tavio/app/widgets/gui_text.h"
#include "tavio/app/panes/media/imgui_overlay_painter.h"
#include "tavio/app/core/media_pane_source.h"
#include "tavio/app/panes/media/media_status_panel.h"
#include "tavio/app/widgets/held_item_drag.h"

namespace tavio {
namespace {

constexpr ImU32 kPictureOutline = IM_COL32(60, 60, 60, 255);
constexpr ImU32 kOverlayHighlight = IM_COL32(255, 255, 0, 255);
constexpr float kOverlayHighlightWidth = 1.5f;

ImVec2 top_left(const present::Rect& r) { return {r.x, r.y}; }
ImVec2 bottom_right(const present::Rect& r) { return {r.x + r.width, r.y + r.height}; }

// Turns the pane number into a pointer-sized value only so that ImGui::PushID scopes the items of
// each pane; the pointer is never dereferenced.
const void* pane_id(std::uint64_t pane) { return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(pane)); }

// The whole body senses drags, double clicks and the wheel; the overlay's drag area, submitted
// later, wins where the two overlap.
void interact_360(DocumentWindow& window, std::uint64_t pane, const present::Rect& body) {
  ImGui::PushID(pane_id(pane));
  ImGui::SetCursorScreenPos(top_left(body));
  ImGuiButtonFlags flags = ImGuiButtonFlags_MouseButtonLeft;
  flags |= ImGuiButtonFlags_AllowItemOverlap;
  // Both sides are clamped to at least one point because ImGui does not accept a zero-size
  // invisible button; a collapsed body still submits an item.
  ImGui::InvisibleButton("view360", ImVec2(std::max(body.width, 1.0f), std::max(body.height, 1.0f)), flags);
  ImGui::SetItemAllowOverlap();
  const bool hovered = ImGui::IsItemHovered();
  // A drag threshold of 0 counts the first pixel of movement, so small turns of the view are not
  // swallowed.
  const bool dragging = ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0.0f);
  const ImVec2 drag = held_item_drag();
  // True only on the frame the press ends, which lets the view commit its change once.
  const bool stopped = ImGui::IsItemDeactivated();
  ImGui::PopID();
  if (hovered || dragging) ImGui::SetMouseCursor(dragging ? ImGuiMouseCursor_ResizeAll : ImGuiMouseCursor_Hand);

  // The layout may hold no 360-degree view for this pane; the button is still submitted, but no
  // input is applied.
  present::View360* view = window.layout.view360_mut(pane);
  if (view == nullptr) return;
  const ImGuiIO& io = ImGui::GetIO();
  present::View360Input input;
  input.double_clicked = hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
  input.dragging = dragging;
  // The drag deltas are zeroed unless a drag is under way.
  input.drag_dx = dragging ? drag.x : 0.0f;
  input.drag_dy = dragging ? drag.y : 0.0f;
  input.drag_stopped = stopped;
  // The wheel and pinch reach the view only while the body is hovered; a zoom of 1.0 leaves the
  // view's zoom unchanged.
  input.scroll = hovered ? io.MouseWheel * present::kScrollPerNotch : 0.0f;
  input.zoom = hovered && window.gui ? window.gui->pinch_zoom() : 1.0f;
  input.body_height = body.height;
  const present::View360Change change = present::apply_view360_input(*view, input);
  // Any change asks for a repaint and marks the layout changed; only a commit, such as the end of
  // a drag, also asks for the layout to be saved.
  if (change.changed) window.needs_repaint = window.layout_changed = true;
  if (change.commit) window.layout_changed = window.layout_save = true;
}

void show_status(const App& app, const present::Rect& body, const present::MediaPaneStatus& status,
                 std::vector<Action>& actions) {
  // The panel gives a request only when its button was pressed this frame; that request becomes
  // one action.
  if (const auto request = draw_media_pane_status(*app.gpu->fonts, body, status)) {
    actions.push_back(status_request_action(*request));
  }
}

// Fills the pane's uniform, binds the newest planes and registers the compositor's paint
// callback over the picture rectangle, clipped to the body.
void draw_picture(App& app, DocumentWindow& window, std::uint64_t pane, const present::Rect& body,
                  const present::View360& view, PlaybackSession& session, double t, float pixels_per_point) {
  // Without a shown frame, the rotation, size, lens and levelling inputs stay at their defaults,
  // so the placement gets a zero frame size.
  const present::FrameMessage* frame = session.shown_frame ? &*session.shown_frame : nullptr;
  const datasource::ProjectionKind effective = session_effective_projection(session);
  const bool sphere = present::is_sphere_projection(effective);
  const auto& loaded = app.document->model.analysis.document;
  // The turn combines the frame's own rotation with the quarter turn of the file active at t; that
  // quarter turn is looked up only when an analysis document is loaded.
  const std::uint32_t turn = present::picture_turn(
      frame ? frame->rotation : 0, loaded ? active_file_quarter_turn(loaded->document, session, t) : std::nullopt);
  const present::FrameSize size = frame ? frame->size : present::FrameSize{};
  // A pane with no fit recorded in the layout is fitted.
  const present::PicturePlacement placement = present::place_picture(
      body, sphere, window.layout.fit_of(pane).value_or(present::PaneFit::Fit), size.width, size.height, turn);

  const std::optional<present::FramePlanes>& primary = session.tracks[0].current;
  const std::optional<present::FramePlanes>& second = session.tracks[1].current;
  present::MediaPaneUniformInput input;
  // The uniform works in framebuffer pixels. For example, a 400-point-wide picture at a
  // framebuffer scale of 2 gives 800 px.
  input.picture_width_px = placement.rect.width * pixels_per_point;
  input.picture_height_px = placement.rect.height * pixels_per_point;
  input.color_id = primary ? primary->color_id : 0;
  input.effective = effective;
  input.view = view;
  if (frame) {
    input.levelled = present::levels_horizon(present::pane_levelling_decision(sphere, frame->camera_levelling, view.horizon));
    input.level = present::pane_level_rotation(frame->gravity.has_value(), sphere, session.levelling);
    input.first_lens = frame->lens;
    input.second_lens = frame->lens2;
  }
  input.aspect = placement.aspect;
  input.uv = placement.uv;
  input.turn = turn;
  const present::PaneUniform uniform = present::media_pane_uniform(input);

  // Without a GUI backend the uniform is computed but nothing is bound or painted.
  if (!window.gui) return;
  if (app.gpu) {
    auto* compositor = window.gui->resources().get<CompositorResources>();
    gpu::Device& device = *app.gpu->gl->device();
    PaneGpu* entry = compositor ? leaf_uniform_buffer(*compositor, pane, device) : nullptr;
    // The bind group is rebuilt only when the first track has planes. A missing second track is
    // replaced by the compositor's dummy planes, so the second slot is filled for single-track
    // footage.
    if (entry != nullptr && primary) {
      entry->bind_group = present::create_pane_bind_group(
          device, compositor->bind_group_layout, present::make_plane_views(*primary),
          second ? present::make_plane_views(*second) : present::make_plane_views(compositor->dummy),
          compositor->sampler, entry->uniform);
    }
  }
  ImDrawList* list = ImGui::GetWindowDrawList();
  // The callback covers the placement rectangle, which can extend past the body; the clip
  // rectangle keeps the painting inside the body.
  list->PushClipRect(top_left(body), bottom_right(body), true);
  window.gui->add_paint_callback(list, top_left(placement.rect), bottom_right(placement.rect),
                                 std::make_shared<CompositorCallback>(uniform, pane));
  list->PopClipRect();
}

void draw_overlay(App& app, DocumentWindow& window, std::uint64_t pane, const present::Rect& body,
                  const std::vector<present::OverlayRow>& rows) {
  const std::uint64_t lines = present::overlay_lines(rows);
  // With no lines there is nothing to draw and no drag area, so the overlay cannot be moved.
  if (lines == 0) return;
  const auto remembered = window.overlay_positions.find(pane);
  // A place remembered in a larger body is drawn inside this one (the entry itself changes
  // only when the user moves the overlay).
  const present::OverlayPlace place = remembered == window.overlay_positions.end()
                                          ? present::OverlayPlace{}
                                          : present::overlay_place_in_body(remembered->second, body.width, body.height);
  const float scale = present::overlay_scale_in_body(app.state.settings.overlay_scale, body.height, place.y, lines);
  const float left = body.x + place.x;
  const float top = body.y + place.y;

  ImDrawList* list = ImGui::GetWindowDrawList();
  list->PushClipRect(top_left(body), bottom_right(body), true);
  ImGuiOverlayPainter painter(*list, *app.gpu->fonts);
  // The overlay may use the width from its left edge to the body's right edge. The size it reports
  // becomes the size of its drag area and highlight.
  const auto [w, h] = present::draw_metrics_overlay(painter, left, top, body.width - place.x, scale, rows);

  ImGui::PushID(pane_id(pane));
  ImGui::SetCursorScreenPos(ImVec2(left, top));
  // Clamped to one point for the same reason as the 360-degree button.
  ImGui::InvisibleButton("overlay", ImVec2(std::max(w, 1.0f), std::max(h, 1.0f)));
  const bool active = ImGui::IsItemActive();
  const bool hovered = ImGui::IsItemHovered();
  const ImVec2 delta = held_item_drag();
  // Whether the press under way has moved the overlay yet: a drag counts once, when it first moves.
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID drag_id = ImGui::GetItemID();
  ImGui::PopID();
  if (active) {
    // A press without movement leaves the stored place untouched. A moving drag stores the new
    // place together with the size just drawn.
    if (delta.x != 0.0f || delta.y != 0.0f) {
      present::OverlayPlace moved = present::dragged_overlay_place(place, delta.x, delta.y, body.width, body.height, w, h);
      moved.width = w;
      moved.height = h;
      window.overlay_positions[pane] = moved;
      if (!storage->GetBool(drag_id, false)) ++window.overlay_drags;
      storage->SetBool(drag_id, true);
    }
  } else {
    // Cleared whenever the button is not held, so the next press that moves the overlay counts
    // again.
    storage->SetBool(drag_id, false);
  }
  if (active || hovered) {
    // The stroke lies outside the overlay's rectangle (the toolkit insets it by half a pixel).
    const float out = kOverlayHighlightWidth / 2.0f + 0.5f;
    list->AddRect(ImVec2(left - out, top - out), ImVec2(left + w + out, top + h + out), kOverlayHighlight, 4.0f, 0,
                  kOverlayHighlightWidth);
  }
  list->PopClipRect();
}

}  // namespace

void draw_media_pane(App& app, platform::WindowId id, std::uint64_t pane, const std::string& key,
                     const present::Rect& body, const present::MetricSet& metrics, std::vector<Action>& actions) {
  auto found = app.windows.find(id);
  // Nothing is drawn without a document, this window, the GPU context or its fonts.
  if (!app.document || found == app.windows.end() || !app.gpu || !app.gpu->fonts) return;
  DocumentWindow& window = found->second;
  OpenDocument& document = *app.document;
  // Only the horizontal framebuffer scale is read; it scales both sides of the picture's pixel
  // size.
  const float pixels_per_point = ImGui::GetIO().DisplayFramebufferScale.x;

  PlaybackSession* session = session_for_group(document, key);
  // Input is taken before the status checks below, so it happens even on frames that end at one of
  // their early returns.
  if (session != nullptr && present::is_sphere_projection(session_effective_projection(*session))) {
    interact_360(window, pane, body);
  }
  // The view is read after the input, so the picture drawn reflects this frame's change.
  const present::View360 view = window.layout.view360(pane).value_or(present::View360{});

  const double t = document.clock.now();
  // Until the document's workers are done, the pane shows only a starting message: no rows,
  // picture or actions.
  if (!document.workers_done->load()) {
    draw_media_pane_status(*app.gpu->fonts, body, present::media_status::StartingVideo{});
    return;
  }

  std::vector<present::OverlayRow> rows;
  // Overlay rows are built only when some metric is shown at t. The window's boat selection falls
  // back to the analysis's primary boats.
  const std::vector<present::Metric>& shown = present::overlay_metrics_at(metrics, document.model.map, t);
  if (!shown.empty()) {
    present::AnalysisModel& analysis = document.model.analysis;
    rows = present::build_overlay_rows(analysis, window.boat_selection.value_or(analysis.primary_boats), shown, t,
                                       app.state.settings.value_sampling, app.state.settings.boat_colors);
  }

  if (session == nullptr) {
    draw_media_pane_status(*app.gpu->fonts, body, present::media_status::NotInDocument{key});
    return;
  }
  // The outline is drawn for every remaining case: the picture, a decoder error, a missing file or
  // no footage.
  ImGui::GetWindowDrawList()->AddRect(top_left(body), bottom_right(body), kPictureOutline, 2.0f, 0, 1.0f);

  std::optional<std::string> failure;
  {
    // The failure list is read under its mutex, and only the covering message is copied out, so
    // the lock is released before anything is drawn.
    std::lock_guard lock(session->span_failures->mutex);
    if (auto covering = present::span_failure_at(session->span_failures->entries, t)) failure = covering->message;
  }
  if (failure) {
    draw_media_pane_status(*app.gpu->fonts, body, present::media_status::DecoderError{session->label, *failure});
    return;
  }

  // The overlay is drawn after the picture, so it lies on top, and its drag button is submitted
  // after the 360-degree button.
  if (footage_at(*session, t)) {
    draw_picture(app, window, pane, body, view, *session, t, pixels_per_point);
    draw_overlay(app, window, pane, body, rows);
    return;
  }

  const present::MediaGroupPlan* plan = plan_for_group(document, key);
  // Without a plan for the group, no file can be reported missing, so the pane falls through to
  // "no footage".
  const present::UnresolvedAsset* missing = plan ? missing_file_at(*plan, t) : nullptr;
  if (missing != nullptr) {
    show_status(app, body,
                present::media_status::MissingFile{session->label, missing->name, missing->path, missing->is_audio},
                actions);
  } else {
    show_status(app, body, present::media_status::NoFootage{session->label, key}, actions);
  }
}

}  // namespace tavio
