/*
 * Draws the map pane's body each frame on a dark fill. It fixes the view, which follows the
 * selection's tracks and course unless the user has freed it, and applies the pointer to that
 * view. It then draws the course and each boat's track, either as a coloured ribbon or as a plain
 * tail, followed by markers, stacked labels, the colour legend, a status line and the metrics
 * overlay. Per-pane view state lives in window.map_views, and thinnings, ribbons and colourings
 * live in window.track_colourings, both keyed by pane id and dropped by prune_map_panes.
 * map_pane_choices derives the header's bearing and colouring choices from the same model,
 * selection and clock time.
 */
#include "tavio/app/panes/map/map_pane.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "present/map/kept_ribbon.h"
#include "present/map/playhead_vertex.h"
#include "present/map/map_frame.h"
#include "present/map/map_setup.h"
#include "present/map/race_phase.h"
#include "present/map/track_legend.h"
#include "present/media_pane/overlay_placement.h"
#include "present/overlay/lift_dark_colour.h"
#include "present/overlay/metrics_overlay.h"
#include "present/overlay/overlay_rows.h"
#include "tavio/app/core/app.h"
#include "tavio/app/panes/map/map_drawing.h"
#include "tavio/app/panes/map/ribbon_gpu.h"
#include "tavio/app/widgets/control_places.h"
#include "tavio/app/widgets/gui_text.h"
#include "tavio/app/widgets/held_item_drag.h"
#include "tavio/app/widgets/traced_items.h"

namespace tavio {
namespace {

constexpr ImU32 kMapBodyFill = IM_COL32(0x10, 0x14, 0x1A, 255);
constexpr ImU32 kNoDataText = IM_COL32(120, 120, 120, 255);
constexpr ImU32 kStatusText = IM_COL32(110, 110, 110, 255);
constexpr ImU32 kMarkYellow = IM_COL32(0xFF, 0xD1, 0x2F, 255);
constexpr ImU32 kWhite = IM_COL32(255, 255, 255, 255);
constexpr ImU32 kLegAxis = IM_COL32(255, 255, 255, 90);  // white at alpha 90
constexpr ImU32 kMarkerOutline = IM_COL32(0x14, 0x14, 0x14, 255);
constexpr ImU32 kLabelBackdrop = IM_COL32(0, 0, 0, 150);
constexpr float kScrollPerNotch = 50.0f;  // wheel notches as scroll points

// Packs a present::Rgb into the toolkit's colour, either fully opaque or with the given alpha from
// 0 to 255.
ImU32 opaque_colour(present::Rgb c) { return IM_COL32(present::red_of(c), present::green_of(c), present::blue_of(c), 255); }
ImU32 with_alpha(present::Rgb c, int a) {
  return IM_COL32(present::red_of(c), present::green_of(c), present::blue_of(c), a);
}

// Projects latitude and longitude through the frame's view into float screen coordinates.
present::ScreenPoint screen(const present::MapView& view, double lat, double lon) {
  const present::MapPoint p = view.project(lat, lon);
  return {static_cast<float>(p.x), static_cast<float>(p.y)};
}
ImVec2 im(present::ScreenPoint p) { return ImVec2(p.x, p.y); }

// The two start marks get their own colours, and every other mark kind is yellow.
ImU32 mark_colour(present::CourseMarkKind kind) {
  switch (kind) {
    case present::CourseMarkKind::StartFirst: return IM_COL32(255, 0, 0, 255);
    case present::CourseMarkKind::StartSecond: return IM_COL32(0, 255, 0, 255);
    default: return kMarkYellow;
  }
}

void draw_course(ImDrawList& list, const present::MapView& view, const present::MapCourse& race,
                 present::LegSelection leg) {
  const present::CourseView course = present::race_course_view(race, leg);
  // The leg axis is drawn only when the course view carries a direction that has one.
  if (course.direction && course.direction->has_direction) {
    list.AddLine(im(screen(view, course.direction->from.lat, course.direction->from.lon)),
                 im(screen(view, course.direction->to.lat, course.direction->to.lon)), kLegAxis, 1.0f);
  }
  for (const present::CourseLine& line : course.lines) {
    const ImU32 colour = line.kind == present::CourseLineKind::Gate ? kMarkYellow : kWhite;
    list.AddLine(im(screen(view, line.from.lat, line.from.lon)), im(screen(view, line.to.lat, line.to.lon)), colour,
                 2.0f);
  }
  for (const present::CourseMark& mark : course.marks) {
    const ImVec2 at = im(screen(view, mark.position.lat, mark.position.lon));
    if (mark.kind == present::CourseMarkKind::Mark) {
      // A mark's zone radius is converted to pixels at the view's scale, and circles of 5 px or
      // less are skipped.
      const double r = present::mark_zone_pixels(mark.position.lat, race.zone_radius, view.scale);
      if (r > 5) list.AddCircle(at, static_cast<float>(r), kMarkYellow, 0, 1.0f);
    }
    // The dot is drawn for every mark kind, over its zone circle.
    list.AddCircleFilled(at, 4.0f, mark_colour(mark.kind));
  }
}

// The box starts with only its position at the marker; draw_labels fills in its size.
struct BoatLabel {
  present::MapLabel box;
  present::Rgb colour;
  base::SharedText name;
};

std::vector<present::ScreenPoint> project_points(const present::MapView& view,
                                                 const std::vector<const present::TrackPoint*>& points) {
  std::vector<present::ScreenPoint> out;
  out.reserve(points.size());
  for (const present::TrackPoint* p : points) out.push_back(screen(view, p->lat, p->lon));
  return out;
}

// A long tail is drawn from its kept thinning and the kept points it placed, others point by
// point.
void draw_plain_tail(ImDrawList& list, const present::MapView& view, const present::MapBoat& boat,
                     const present::TrackWindow& tail, present::MapPaneCache& cache, std::uint64_t model_serial,
                     present::RebuildBudget& budget, present::Rgb colour) {
  std::vector<present::ScreenPoint>& back = cache.tail_back;
  std::vector<present::ScreenPoint>& ahead = cache.tail_ahead;
  // A tail longer than kThinTailPoints reuses the boat's thinning at this scale. That thinning's
  // kept points are placed into the cache's back and ahead buffers, which are reused across
  // frames.
  if (tail.before.size() + tail.after.size() > present::kThinTailPoints) {
    // operator[] creates an empty entry on first use, and keep_thinning fills it before it is
    // dereferenced.
    std::optional<present::KeptThinning>& thinning = cache.thinnings[boat.key];
    present::keep_thinning(thinning, boat, view.scale, model_serial, budget);
    present::KeptTailPoints& points = cache.tail_points[boat.key];
    present::keep_tail_points(points, *thinning, view);
    present::place_thinned_tail(points, view, boat, tail, *thinning, back, ahead);
  } else {
    back = project_points(view, present::tail_back_points(tail));
    ahead = project_points(view, present::tail_ahead_points(tail));
  }
  // The past is drawn solid and 2.5 px wide. The part ahead of the playhead is cut into 6 px
  // dashes with 4 px gaps, at alpha 120.
  add_polyline(list, back, opaque_colour(colour), 2.5f);
  for (const auto& dash : present::dash_polyline(ahead, 6.0f, 4.0f)) add_polyline(list, dash, with_alpha(colour, 120), 2.0f);
}

void draw_marker(ImDrawList& list, present::ScreenPoint at, const present::TrackPoint& position, double bearing,
                 present::Rgb colour) {
  // With a heading, the triangle turns by the heading minus the map's bearing. Without one, the
  // boat is a circle of radius 5.
  if (position.heading) {
    const auto tri = present::boat_marker_triangle(at.x, at.y, *position.heading - bearing);
    list.AddTriangleFilled(im(tri[0]), im(tri[1]), im(tri[2]), opaque_colour(colour));
    list.AddTriangle(im(tri[0]), im(tri[1]), im(tri[2]), kMarkerOutline, 1.0f);
  } else {
    list.AddCircleFilled(im(at), 5.0f, opaque_colour(colour));
    list.AddCircle(im(at), 5.0f, kMarkerOutline, 0, 1.0f);
  }
}

void draw_labels(ImDrawList& list, const platform::GuiFonts* fonts, std::vector<BoatLabel>& labels) {
  // Nothing is drawn without labels or without fonts.
  if (labels.empty() || fonts == nullptr) return;
  FontScope font(*fonts, 11.0f);
  std::vector<present::MapLabel> boxes;
  std::vector<std::string> texts;
  texts.reserve(labels.size());
  for (BoatLabel& label : labels) {
    const std::string& text = texts.emplace_back(present::map_label_text(label.name));
    const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
    // Sizes are measured in the 11-point font the labels are drawn with.
    label.box.width = size.x;
    label.box.height = size.y;
    boxes.push_back(label.box);
  }
  // Labels are drawn at the indices stack_map_labels returns, each on a rounded backdrop padded by
  // 3 px.
  for (const std::size_t i : present::stack_map_labels(boxes)) {
    const present::MapLabel& b = boxes[i];
    list.AddRectFilled(ImVec2(b.left - 3, b.top - 3), ImVec2(b.left + b.width + 3, b.top + b.height + 3),
                       kLabelBackdrop, 3.0f);
    list.AddText(ImVec2(b.left, b.top), opaque_colour(labels[i].colour), texts[i].data(), texts[i].data() + texts[i].size());
  }
}

void draw_status(ImDrawList& list, const platform::GuiFonts* fonts, const present::Rect& body, const std::string& text) {
  if (fonts == nullptr) return;
  FontScope font(*fonts, 10.0f);
  const ImVec2 size = ImGui::CalcTextSize(text.c_str());
  // The status sits 6 px in from the body's bottom-left corner.
  list.AddText(ImVec2(body.x + 6, body.y + body.height - 6 - size.y), kStatusText, text.c_str());
}

void draw_no_data(ImDrawList& list, const platform::GuiFonts* fonts, const present::Rect& body) {
  if (fonts == nullptr) return;
  FontScope font(*fonts, 13.0f);
  const char* text = "Map — no position data in this document";
  const ImVec2 size = ImGui::CalcTextSize(text);
  // The message is centred in the body.
  list.AddText(ImVec2(body.x + (body.width - size.x) / 2, body.y + (body.height - size.y) / 2), kNoDataText, text);
}

// The pointer over the body this frame, through one interaction area.
present::MapPointer read_map_pointer(const DocumentWindow& window, std::uint64_t pane, const present::Rect& body) {
  present::MapPointer pointer;
  ImGui::SetCursorScreenPos(rect_min(body));
  // The id is scoped by pane, so two map panes in one window never share hover or drag state.
  ImGui::PushOverrideID(pane_scoped_id("map", pane));
  // Each side is at least 1 px, since the toolkit rejects a zero-sized button.
  ImGui::InvisibleButton("##map", ImVec2(std::max(body.width, 1.0f), std::max(body.height, 1.0f)));
  ImGui::PopID();
  record_control("map:body");
  const ImGuiIO& io = ImGui::GetIO();
  pointer.hovered = ImGui::IsItemHovered();
  // A double click counts only over the body.
  pointer.double_clicked = pointer.hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
  // A drag is read only while the map's button is active and the left button is held.
  if (ImGui::IsItemActive() && ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
    pointer.dragged = true;
    const ImVec2 drag = held_item_drag();
    pointer.drag_x = drag.x;
    pointer.drag_y = drag.y;
  }
  // One wheel notch becomes 50 scroll points.
  pointer.scroll_y = io.MouseWheel * kScrollPerNotch;
  // Without a window gui, the pinch factor is 1, meaning no zoom.
  pointer.zoom_delta = window.gui ? window.gui->pinch_zoom() : 1.0f;
  // The hover point is left unset when the toolkit has no valid mouse position.
  if (ImGui::IsMousePosValid()) pointer.hover = present::ScreenPoint{io.MousePos.x, io.MousePos.y};
  return pointer;
}

// Long tails of the selected boats keep a thinning at this view's scale, coloured or not: the
// next frame's tracking fit reads their kept points instead of every stored one.
void keep_tail_thinnings(const present::PresentationModel& model, const std::vector<std::string>& selection, double t,
                         const present::PaneTimeWindow& tail, double scale, present::MapPaneCache& cache,
                         present::RebuildBudget& budget) {
  for (const present::MapBoat& boat : model.map.boats) {
    // Boats outside the selection are skipped.
    if (std::find(selection.begin(), selection.end(), boat.key) == selection.end()) continue;
    const present::TrackWindow w = present::track_window_at(boat, t, tail.before, tail.after);
    // This is the same length test draw_plain_tail uses, so exactly the tails it thins get a
    // thinning kept.
    if (w.before.size() + w.after.size() > present::kThinTailPoints) {
      present::keep_thinning(cache.thinnings[boat.key], boat, scale, model.analysis.serial, budget);
    }
  }
}

// Selected boats take their position in the selection, and others come after it by document index.
// With 3 selected, an unselected boat of index 2 gets slot 5.
std::size_t selection_slot(const std::vector<std::string>& selection, const present::MapBoat& boat) {
  const auto found = std::find(selection.begin(), selection.end(), boat.key);
  if (found != selection.end()) return static_cast<std::size_t>(found - selection.begin());
  return selection.size() + boat.index;
}

void draw_map_overlay(App& app, ImDrawList& list, const MapPaneInputs& in, const std::vector<std::string>& selection,
                  double t) {
  // The overlay needs to be switched on for the pane and needs GPU fonts.
  if (!in.show_overlay || !app.gpu || !app.gpu->fonts) return;
  present::AnalysisModel& analysis = app.document->model.analysis;
  const std::vector<present::Metric>& shown = present::overlay_metrics_at(in.metrics, app.document->model.map, t);
  // Nothing is drawn when no metric applies at t, or when no rows result.
  if (shown.empty()) return;
  const std::vector<present::OverlayRow> rows = present::build_overlay_rows(
      analysis, selection, shown, t, app.state.settings.value_sampling, app.state.settings.boat_colors);
  if (rows.empty()) return;
  const float scale =
      present::overlay_scale_in_body(app.state.settings.overlay_scale, in.body.height, 8.0f, present::overlay_lines(rows));
  ImGuiOverlayPainter painter(list, *app.gpu->fonts);
  // The overlay sits 8 px inside the body on each side.
  present::draw_metrics_overlay(painter, in.body.x + 8, in.body.y + 8, in.body.width - 16, scale, rows);
}

}  // namespace

void map_pane_choices(const App& app, const DocumentWindow& window, std::uint64_t pane,
                      std::optional<present::BearingChoices>& bearing,
                      std::optional<present::MapColouringChoices>& colouring) {
  // Without a document, both outputs are left as they were.
  if (!app.document) return;
  const present::PresentationModel& model = app.document->model;
  const present::PaneState* leaf = window.layout.leaf(pane);
  // A pane missing from the layout is given default settings.
  const present::PaneState settings = leaf ? *leaf : present::PaneState{};
  const std::vector<std::string>& selection = window.boat_selection ? *window.boat_selection
                                                                    : model.analysis.primary_boats;
  const double t = app.document->clock.now();
  bearing = present::map_bearing_choices_at(model, settings, selection, t);
  colouring = present::map_colouring_choices_at(model, settings, selection, t);
}

void prune_map_panes(DocumentWindow& window, const std::vector<std::uint64_t>& live) {
  // The binary search needs live to be sorted, as the declaration states.
  std::erase_if(window.map_views, [&](const auto& e) { return !std::binary_search(live.begin(), live.end(), e.first); });
  std::erase_if(window.track_colourings,
                [&](const auto& e) { return !std::binary_search(live.begin(), live.end(), e.first); });
  if (window.gui) prune_ribbon_gpu_panes(*window.gui, live);
}

void draw_map_pane(App& app, platform::WindowId id, const MapPaneInputs& in) {
  auto found = app.windows.find(id);
  if (!app.document || found == app.windows.end()) return;
  DocumentWindow& window = found->second;
  const present::PresentationModel& model = app.document->model;
  const platform::GuiFonts* fonts = app.gpu ? app.gpu->fonts.get() : nullptr;
  ImDrawList& list = *ImGui::GetWindowDrawList();
  const present::Rect& body = in.body;
  // All drawing is clipped to the body, and each return must pop the clip first.
  list.PushClipRect(rect_min(body), rect_max(body), true);
  list.AddRectFilled(rect_min(body), rect_max(body), kMapBodyFill);
  if (model.map.boats.empty()) {
    draw_no_data(list, fonts, body);
    list.PopClipRect();
    return;
  }

  const double t = app.document->clock.now();
  const std::vector<std::string>& selection = window.boat_selection ? *window.boat_selection
                                                                    : model.analysis.primary_boats;
  const present::MapCourse* race = present::race_at(model.map, t);
  const present::LegSelection leg = present::race_phase_at(model, selection, t);
  // A bearing of 0 is used when the header has no bearing choices.
  const double bearing = in.bearing ? in.bearing->bearing_in_force : 0.0;
  const present::MapRect rect{body.x, body.y, body.width, body.height};

  // The view, then the pointer.
  const auto record = window.map_views.find(in.pane);
  // A pane with no stored state starts from the default state, which tracks the boats.
  present::MapViewState state = record == window.map_views.end() ? present::MapViewState{} : record->second;
  // This copy detects whether the frame's pointer changed the state, so the store is written only
  // on change.
  const present::MapViewState before_frame = state;
  present::MercatorBounds bounds(bearing);
  // While tracking, the bounds come from the selection's tracks around t and from the race, with
  // thinnings seeded in the pane's cache so long tracks are fitted from kept points.
  if (!state.free_view) {
    present::TrackingRegion region;
    region.selection = selection;
    region.t = t;
    region.before = in.window.before;
    region.after = in.window.after;
    region.follow = window.layout.map_follow_of(in.pane).value_or(present::MapFollow::BoatsAndCourse);
    region.race = race;
    region.leg = leg;
    // operator[] creates the pane's cache entry if it has none.
    auto& thinnings = window.track_colourings[in.pane].thinnings;
    present::seed_tracking_thinnings(model.map, region, bearing, rect, state, model.analysis.serial, thinnings);
    region.thinnings = &thinnings;
    bounds = present::tracking_bounds(model.map, region, bearing);
  }
  bool repaint = false;
  present::FrameView frame = present::map_frame_view(state, bounds, rect, bearing, repaint);
  const present::PointerOutcome pointer = present::apply_map_pointer(state, frame, read_map_pointer(window, in.pane, body));
  repaint = repaint || pointer.repaint;
  // A remove outcome erases the stored state, so the next frame starts again from the default
  // tracking view.
  if (pointer.remove) {
    window.map_views.erase(in.pane);
  } else if (state != before_frame) {
    window.map_views[in.pane] = state;
  }
  // The window is flagged for repaint when the view or the pointer asks for one.
  if (repaint) window.needs_repaint = true;
  const present::MapView& view = frame.view;

  if (race) draw_course(list, view, *race, leg);

  // Colouring set-up.
  present::MapPaneCache& cache = window.track_colourings[in.pane];
  const present::TrackColouring* colouring = nullptr;
  // leg_kind stays 255 unless a colouring span supplies a leg kind for the legend.
  std::uint8_t leg_kind = 255;
  // By default, the colouring span is the pane's time window around t.
  double span_start = t - in.window.before, span_end = t + in.window.after;
  // Colouring applies only outside Tails mode, and only when reason reports nothing for the chosen
  // mode.
  if (in.colouring && in.colouring->mode != present::MapMode::Tails && !in.colouring->reason(in.colouring->mode)) {
    if (const auto span = present::colouring_span_of(model, *in.colouring, t)) {
      span_start = span->start;
      span_end = span->end;
      leg_kind = present::legend_leg_kind(span);
    }
    std::vector<present::Rgb> colours;
    // Colours follow selection order k, matching the slot selection_slot gives a selected boat.
    for (std::size_t k = 0; k < selection.size(); ++k) {
      const auto track = std::find_if(model.map.boats.begin(), model.map.boats.end(),
                                      [&](const present::MapBoat& b) { return b.key == selection[k]; });
      const std::optional<std::string> own = track != model.map.boats.end() ? track->colour : std::nullopt;
      colours.push_back(present::lift_dark_colour(present::boat_display_colour(own, k, app.state.settings.boat_colors)));
    }
    present::prepare_track_colouring(model, cache.colouring, selection, colours, span_start, span_end,
                                     {in.colouring->mode, in.colouring->colour, in.colouring->metric});
    // A tactical colouring without a reference TWD is not used, so every boat then draws as a
    // plain tail.
    if (cache.colouring && !(cache.colouring->mode == present::MapMode::Tactical && !cache.colouring->reference_twd)) {
      colouring = &*cache.colouring;
    }
  }

  // Boats, in document order.
  present::RebuildBudget budget;
  // The GPU path needs both the app's GPU and the window's gui.
  gpu::Device* device = app.gpu && window.gui ? app.gpu->gl->device().get() : nullptr;
  // The feather is one framebuffer pixel in points: 0.5 at a scale of 2.
  const float feather = 1.0f / std::max(ImGui::GetIO().DisplayFramebufferScale.x, 1e-3f);
  std::vector<BoatLabel> labels;
  for (const present::MapBoat& boat : model.map.boats) {
    const present::Rgb colour = present::lift_dark_colour(
        present::boat_display_colour(boat.colour, selection_slot(selection, boat), app.state.settings.boat_colors));
    // Only boats the colouring covers get a ribbon, and the rest draw plain tails.
    const present::BoatTrackColours* entry = colouring ? colouring->entry(boat.key) : nullptr;
    if (entry) {
      std::optional<present::KeptRibbon>& kept = cache.ribbons[boat.key];
      present::keep_ribbon(kept, *colouring, *entry, boat, view, feather, budget);
      const present::RibbonPlacement placement = present::ribbon_placement(*kept, view);
      const std::optional<present::PlayheadSplice> splice = present::playhead_splice(*kept, *colouring, *entry, boat, t);
      const present::PlayheadSplice* at_playhead = splice ? &*splice : nullptr;
      // The GPU ribbon is tried first, and the draw list is used when there is no device or the
      // GPU call returns false.
      if (!device ||
          !add_kept_ribbon_gpu(*device, *window.gui, list, in.pane, boat.key, body, *kept, placement, at_playhead)) {
        add_kept_ribbon(list, *kept, placement, at_playhead);
      }
      // The splice is drawn over the ribbon whichever path drew it.
      if (at_playhead) add_ribbon_splice(list, *at_playhead, placement);
    } else {
      draw_plain_tail(list, view, boat, present::track_window_at(boat, t, in.window.before, in.window.after), cache,
                      model.analysis.serial, budget, colour);
    }
    const std::optional<present::TrackPoint> at = present::track_position_at(boat, t);
    // A boat with no position at t keeps its track but gets no marker or label.
    if (!at) continue;
    const present::ScreenPoint p = screen(view, at->lat, at->lon);
    draw_marker(list, p, *at, view.bearing, colour);
    labels.push_back({{p.x, p.y}, colour, boat.name});
  }
  // Without a colouring, the kept ribbons are dropped, and the GPU copies are pruned to match.
  if (!colouring) cache.ribbons.clear();
  if (window.gui) prune_ribbon_gpu(*window.gui, in.pane, cache.ribbons);
  keep_tail_thinnings(model, selection, t, in.window, view.scale, cache, budget);
  draw_labels(list, fonts, labels);

  if (colouring && !colouring->boats.empty() && fonts) {
    ImGuiLegendPainter painter(list, *fonts);
    present::draw_track_colour_legend(painter, rect, *colouring, leg_kind);
  }
  // The status treats the view as free only when it was not removed this frame.
  const bool free = state.free_view.has_value() && !pointer.remove;
  if (const auto status = present::map_status_text(free, frame.zoom)) draw_status(list, fonts, body, *status);
  // The overlay is drawn last, over everything else in the body.
  draw_map_overlay(app, list, in, selection, t);
  list.PopClipRect();
}

}  // namespace tavio
