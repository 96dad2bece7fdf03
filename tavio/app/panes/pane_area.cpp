/*
 * Draws a document window's central pane area each frame. build_pane_area_data gathers the media
 * labels, the groups that have files, and the audio groups with their audible flag. draw_pane_area
 * then draws either greyed "loading" panes from a remembered layout or the live panes. For live
 * panes it prunes the paint history to the current leaves and updates the active pane from a
 * click. For each leaf it draws the header (with extra media inputs for media panes), the body by
 * kind (timed into the paint history), the active outline and the drop zone. After all panes it
 * draws the split dividers, whose drags change the layout's ratios.
 */
#include "tavio/app/panes/pane_area.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>

#include "present/media_pane/overlay_placement.h"
#include "present/panes/pane_frame.h"
#include "tavio/app/core/app.h"
#include "tavio/app/panes/chart/chart_pane.h"
#include "tavio/app/panes/comments/comments_pane.h"
#include "tavio/app/panes/map/map_pane.h"
#include "tavio/app/panes/media/media_pane.h"
#include "tavio/app/core/media_pane_source.h"
#include "tavio/app/panes/media/media_status_panel.h"
#include "tavio/app/panes/number/number_pane.h"
#include "tavio/app/panes/pane_header_bar.h"
#include "tavio/app/widgets/held_item_drag.h"
#include "tavio/app/widgets/traced_items.h"

namespace tavio {
namespace {

using present::PaneKind;

constexpr ImU32 kActiveOutline = IM_COL32(120, 160, 255, 255);

// Null when there is no GPU; callers that need fonts skip drawing.
const platform::GuiFonts* fonts_of(const App& app) { return app.gpu ? app.gpu->fonts.get() : nullptr; }

// The status panel of a loading or empty pane; its request becomes an action of the pass.
void draw_area_status(const platform::GuiFonts* fonts, present::Rect body, const present::MediaPaneStatus& status,
                      std::vector<Action>& actions) {
  // Without fonts nothing is drawn and no action is added.
  if (fonts == nullptr) return;
  if (const auto request = draw_media_pane_status(*fonts, body, status)) {
    actions.push_back(status_request_action(*request));
  }
}

// Every remembered pane under a greyed header, its body reading "Loading…".
void draw_loading_panes(const present::Layout& layout, present::Rect area, const PaneAreaData& inputs,
                        const platform::GuiFonts* fonts, std::vector<Action>& actions) {
  // A leaf with no content shows as a default PaneContent. Every header is drawn inactive, with no
  // setup inputs.
  for (const present::PaneRect& leaf : present::pane_rects(layout, area)) {
    const present::PaneContent content = layout.content_of(leaf.pane).value_or(present::PaneContent{});
    const present::PaneFrame frame = present::pane_frame(leaf.rect);
    ImGui::PushOverrideID(pane_scoped_id("pane", leaf.pane));
    PaneHeaderInput header;
    header.active = false;
    header.title = pane_title(content, inputs.media_labels);
    header.pane = leaf.pane;
    header.content = content;
    header.media_refs = &inputs.media_labels;
    header.fonts = fonts;
    draw_pane_header_bar(frame.header, std::move(header), actions);
    draw_area_status(fonts, frame.body, present::media_status::Loading{}, actions);
    ImGui::PopID();
  }
}

// The press of this frame over the area's own window, where there was one.
std::optional<ImVec2> press_in_area() {
  // Only a left press in this frame, at a valid position, over this window.
  // AllowWhenBlockedByActiveItem keeps the press counted while another item holds the mouse.
  if (!ImGui::IsMouseClicked(ImGuiMouseButton_Left) || !ImGui::IsMousePosValid()) return std::nullopt;
  if (!ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) return std::nullopt;
  return ImGui::GetIO().MousePos;
}

// A press outside every pane leaves the active pane as it was. A repaint is asked for only when
// the active pane actually changes.
void update_active_pane(DocumentWindow& window, const std::vector<present::PaneRect>& leaves) {
  const std::optional<ImVec2> press = press_in_area();
  if (!press) return;
  const std::optional<std::uint64_t> pressed = present::pane_at_point(leaves, press->x, press->y);
  if (!pressed) return;
  if (window.active_pane != pressed) window.needs_repaint = true;
  window.active_pane = pressed;
}

PaneHeaderInput header_input(const App& app, const PaneAreaData& inputs, std::uint64_t pane,
                             const present::PaneContent& content, const PaneSetup& setup, bool after_gun) {
  PaneHeaderInput header;
  header.active = true;
  header.title = pane_title(content, inputs.media_labels);
  header.pane = pane;
  header.content = content;
  header.media_refs = &inputs.media_labels;
  header.bearing = setup.bearing;
  header.window = setup.window;
  header.colouring = setup.colouring;
  header.audible = setup.audible;
  header.view_menu.show_overlay = setup.show_overlay;
  header.view_menu.after_gun = after_gun;
  header.view_menu.fit = setup.fit;
  header.view_menu.tracking = setup.tracking;
  header.view_menu.chart_line = setup.chart_line;
  header.view_menu.chart_avg = setup.chart_avg;
  header.fonts = fonts_of(app);
  return header;
}

// The media pane's own header inputs: its 360-degree state, export state, the rotation of the
// file at the playhead and its offset and files buttons.
void add_media_header_inputs(const OpenDocument& document, const DocumentWindow& window, std::uint64_t pane,
                             const std::string& key, double playhead, const PaneSetup& setup,
                             PaneHeaderInput& header) {
  // The offset and export states are set even when no playback session exists for the group.
  header.offset_toggle = OffsetToggleState{setup.adjuster_here, setup.has_files};
  header.export_state = header_export_state(document, key, playhead);
  const PlaybackSession* session = session_for_group(document, key);
  // Without a session, the 360-degree and rotation inputs stay at their defaults.
  if (session == nullptr) return;
  header.view360 = header_view360(*session, window.layout.view360(pane));
  if (const auto& loaded = document.model.analysis.document) {
    const present::MediaRotationState rotation = media_rotation_state(loaded->document, *session, playhead);
    // The rotation goes into the view menu only when the file at the playhead carries one.
    if (rotation.present) header.view_menu.rotation = rotation.rotation;
  }
}

// The body by the pane's kind, below its header.
void draw_body(App& app, platform::WindowId id, std::uint64_t pane, const present::PaneContent& content,
               present::Rect body, const present::MetricSet& metrics, const PaneSetup& setup,
               std::vector<Action>& actions) {
  // Map panes get null pointers for an unset bearing or colouring, and draw the overlay unless the
  // setup says otherwise. Empty panes show the Empty status, whose request becomes an action.
  switch (content.kind()) {
    case PaneKind::Media:
      draw_media_pane(app, id, pane, content.media(), body, metrics, actions);
      break;
    case PaneKind::Map:
      draw_map_pane(app, id, {pane, body, setup.window, setup.bearing ? &*setup.bearing : nullptr,
                              setup.colouring ? &*setup.colouring : nullptr, setup.show_overlay.value_or(true), metrics});
      break;
    case PaneKind::Chart:
      draw_chart_body(app, id, pane, body, metrics, actions);
      break;
    case PaneKind::Number:
      draw_number_body(app, id, body, metrics);
      break;
    case PaneKind::Comments:
      draw_comments_body(app, id, pane, body, actions);
      break;
    case PaneKind::Empty:
      draw_area_status(fonts_of(app), body, present::media_status::Empty{true}, actions);
      break;
  }
}

// A one-point line with rounding 2 along the inner rectangle.
void stroke_active_outline(present::Rect inner) {
  // The toolkit strokes half a point inside the corners: the line covers the edge rows.
  ImGui::GetWindowDrawList()->AddRect(rect_min(inner), rect_max(inner), kActiveOutline, 2.0f, 0, 1.0f);
}

void draw_dividers(DocumentWindow& window, present::Rect area) {
  // Dividers with no width or height are skipped and get no button.
  for (const present::DividerRect& divider : present::divider_rects(window.layout, area)) {
    if (!(divider.rect.width > 0 && divider.rect.height > 0)) continue;
    ImGui::SetCursorScreenPos(rect_min(divider.rect));
    ImGui::PushOverrideID(pane_scoped_id("divider", divider.split));
    ImGui::InvisibleButton("##divider", ImVec2(divider.rect.width, divider.rect.height));
    ImGui::PopID();
    // A V split stacks its panes, so the divider moves vertically and takes the drag's y.
    const bool stacked = divider.dir == present::SplitDir::V;
    if (ImGui::IsItemHovered() || ImGui::IsItemActive()) {
      ImGui::SetMouseCursor(stacked ? ImGuiMouseCursor_ResizeNS : ImGuiMouseCursor_ResizeEW);
    }
    if (ImGui::IsItemActive()) {
      const ImVec2 delta = held_item_drag();
      const float movement = stacked ? delta.y : delta.x;
      const std::optional<float> current = window.layout.split_ratio(divider.split);
      // With no stored ratio the drag starts from 0.5, but a ratio is written only when the split
      // already has one. Repaint and layout_changed are still set.
      if (const auto ratio = present::dragged_divider_ratio(current.value_or(0.5f), movement, divider.extent)) {
        if (current) window.layout.set_split_ratio(divider.split, *ratio);
        window.needs_repaint = true;
        window.layout_changed = true;
      }
    }
    // layout_save is set only on release, not on every drag frame, so a drag is saved once.
    if (ImGui::IsItemDeactivated()) {
      window.layout_changed = true;
      window.layout_save = true;
    }
  }
}

void draw_document_panes(App& app, platform::WindowId id, DocumentWindow& window, present::Rect area,
                         const PaneAreaData& inputs, std::vector<Action>& actions) {
  // The leaves' ids are the live panes; paint history for any other pane is dropped.
  const std::vector<present::PaneRect> leaves = present::pane_rects(window.layout, area);
  std::vector<std::uint64_t> live;
  for (const present::PaneRect& leaf : leaves) live.push_back(leaf.pane);
  present::prune_paint_history(window.paint_history, live);

  update_active_pane(window, leaves);
  // With a single pane no pane counts as active.
  const bool outline_active = leaves.size() >= 2;

  // Without a document the playhead is 0 and the panes count as after the gun.
  const double playhead = app.document ? app.document->clock.now() : 0.0;
  const bool after_gun = app.document ? present::after_gun_at(app.document->model.map, playhead) : true;
  const auto adjuster_pane = window.offset_adjuster.pane;

  for (const present::PaneRect& leaf : leaves) {
    const std::optional<present::PaneContent> content = window.layout.content_of(leaf.pane);
    // A leaf without content gets no header, body, outline or drop zone.
    if (!content) continue;
    const present::PaneFrame frame = present::pane_frame(leaf.rect);
    ImGui::PushOverrideID(pane_scoped_id("pane", leaf.pane));

    const auto map_view = window.map_views.find(leaf.pane);
    // Whether the pane's map view has a free view set.
    const bool free_view = map_view != window.map_views.end() && map_view->second.free_view.has_value();
    PaneSetup setup = pane_setup(&window.layout, leaf.pane, *content, inputs.lists, free_view, adjuster_pane);
    if (content->kind() == PaneKind::Map) map_pane_choices(app, window, leaf.pane, setup.bearing, setup.colouring);
    // The offset adjuster is anchored to the body of the pane that hosts it, refreshed every
    // frame.
    if (setup.adjuster_here) window.offset_adjuster.anchor = frame.body;
    PaneHeaderInput header = header_input(app, inputs, leaf.pane, *content, setup, after_gun);
    if (content->is_media() && app.document) {
      add_media_header_inputs(*app.document, window, leaf.pane, content->media(), playhead, setup, header);
    }
    draw_pane_header_bar(frame.header, std::move(header), actions);

    // Only the body is timed; the header and outline are outside the measured span.
    const auto body_started = std::chrono::steady_clock::now();
    const present::PaneState* state = window.layout.leaf(leaf.pane);
    // A leaf with no stored state is drawn with the default pane metric set.
    draw_body(app, id, leaf.pane, *content, frame.body, state ? state->metrics : present::MetricSet::default_pane(),
              setup, actions);
    const double duration = std::chrono::duration<double>(std::chrono::steady_clock::now() - body_started).count();
    present::record_paint_time(window.paint_history, leaf.pane, app.seconds_since_start(platform::Clock::now()),
                               duration);

    if (outline_active && window.active_pane == leaf.pane) stroke_active_outline(frame.inner);
    pane_drop_zone(frame.body, leaf.pane, actions);
    ImGui::PopID();
  }
  // Dividers come after every pane, so their buttons are submitted last in the frame.
  draw_dividers(window, area);
}

}  // namespace

void draw_pane_area(App& app, present::Rect area, platform::WindowId id, const PaneAreaData& inputs,
                       std::vector<Action>& actions) {
  // With no document, panes are drawn only when a loading layout was handed in. A window missing
  // from app.windows draws nothing.
  if (!inputs.has_document) {
    if (inputs.loading_layout) draw_loading_panes(*inputs.loading_layout, area, inputs, fonts_of(app), actions);
  } else if (auto found = app.windows.find(id); found != app.windows.end()) {
    draw_document_panes(app, id, found->second, area, inputs, actions);
  }
}

PaneAreaData build_pane_area_data(const App& app, std::optional<present::Layout> loading_layout) {
  PaneAreaData inputs;
  inputs.loading_layout = std::move(loading_layout);
  // Sampling is set even without a document, so the lists always carry it.
  inputs.lists.sampling = app.state.settings.value_sampling;
  if (!app.document) return inputs;
  inputs.has_document = true;
  const present::PresentationModel& model = app.document->model;
  for (std::size_t i = 0; i < model.plans.size(); ++i) {
    const present::MediaGroupPlan& plan = model.plans[i];
    inputs.media_labels.push_back(present::MediaRef{plan.key, plan.label});
    // Asset counts are read by plan index; a plan past the end of the counts is treated as having
    // no files. With 3 plans and 2 counts, the third plan is labelled but not listed among groups
    // with files.
    if (i < model.group_asset_counts.size() && model.group_asset_counts[i] > 0) {
      inputs.lists.groups_with_files.push_back(plan.key);
    }
  }
  const std::vector<std::string>& audible = app.document->audible_groups;
  for (const present::AudioGroupPlan& group : model.audio_sources) {
    // A group is audible when its key appears in the document's audible_groups list.
    const bool on = std::find(audible.begin(), audible.end(), group.key) != audible.end();
    inputs.lists.audio_groups.push_back(AudioGroupEntry{group.key, group.label, on});
  }
  return inputs;
}

}  // namespace tavio
