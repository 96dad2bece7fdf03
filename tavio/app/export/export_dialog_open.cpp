// Opening the export dialog for one media group: the group must be playing and, for a video,
// have a readable video stream; the dialog starts from the pane that shows the group (its
// metrics, view, fit and overlay place), the window's timeline selection and visible range,
// and the encoders this machine offers.

#include <algorithm>

#include <fmt/format.h>

#include "base/log.h"
#include "base/time/zones.h"
#include "present/clamp.h"
#include "present/encoders/encoder_listing.h"
#include "present/export/export_run.h"
#include "present/export/output_names.h"
#include "present/layout/geometry.h"
#include "present/media_pane/overlay_placement.h"
#include "tavio/app/core/app.h"
#include "tavio/app/core/pane_collection.h"
#include "tavio/app/export/export_entry_points.h"
#include "tavio/app/core/window_bookkeeping.h"
#include "tavio/platform/message_boxes.h"

namespace tavio {
namespace {

using present::TimeRange;

// Only the two photo modes count here; maneuver clips are a video export.
bool is_photo_mode(ExportDialogMode mode) {
  return mode == ExportDialogMode::PhotoAtPlayhead || mode == ExportDialogMode::AllPhotos;
}

// Every mode that is not a photo mode, maneuver clips included, maps to a video export.
present::ExportKind kind_of(ExportDialogMode mode) {
  switch (mode) {
    case ExportDialogMode::PhotoAtPlayhead: return present::ExportKind::Photo;
    case ExportDialogMode::AllPhotos: return present::ExportKind::AllPhotos;
    default: return present::ExportKind::Video;
  }
}

// The pane's size in points, laid out over the window's whole area.
std::pair<float, float> pane_size(const DocumentWindow& window, std::uint64_t pane) {
  // Without an OS window the scale is 1. Surface pixels are divided by the scale, so 2560 × 1440
  // at 2.0 gives 1280 × 720 points.
  const double scale = window.window ? window.window->scale_factor() : 1.0;
  const present::Rect area{0, 0, float(window.surface_config.width / scale), float(window.surface_config.height / scale)};
  for (const present::PaneRect& rect : present::pane_rects(window.layout, area)) {
    if (rect.pane == pane) return {rect.rect.width, rect.rect.height};
  }
  // A pane missing from the laid-out rectangles gives 0 × 0.
  return {0.0f, 0.0f};
}

// What the dialog takes from the first pane of the window that shows the group.
void take_pane_view(const App& app, const DocumentWindow& window, const std::string& key,
                    present::ExportDialogInit& init) {
  // The search starts at the first leaf. When no pane shows the group, init keeps what the caller
  // put in it.
  const std::vector<present::PaneEntry> leaves = window.layout.leaves();
  std::size_t start = 0;
  const std::optional<std::uint64_t> pane = find_pane_showing_media(leaves, key, start);
  if (!pane) return;
  // A pane without a 360 view gives a default View360, and fit is true only for Fill.
  init.view = window.layout.view360(*pane).value_or(present::View360{});
  init.fit = window.layout.fit_of(*pane) == present::PaneFit::Fill;
  if (const present::PaneState* leaf = window.layout.leaf(*pane)) {
    const std::vector<present::Metric>& shown =
        present::overlay_metrics_at(leaf->metrics, app.document->model.map, app.document->clock.now());
    // Only a non-empty metric list replaces the default set that open_export_dialog stored
    // beforehand.
    if (!shown.empty()) init.opened_metrics = shown;
  }
  // The overlay origin is taken only when the window has a stored position for this pane.
  if (auto place = window.overlay_positions.find(*pane); place != window.overlay_positions.end()) {
    init.overlay_origin = {place->second.x, place->second.y};
  }
  std::tie(init.pane_width, init.pane_height) = pane_size(window, *pane);
}

// With no window, selection and visible range stay empty, and the maneuvers section shows those
// two rows disabled.
present::ClipSourceInfo clip_source(const App& app, const DocumentWindow* window, const present::MediaGroupPlan& plan) {
  const present::TimelineModel& timeline = app.document->model.timeline;
  present::ClipSourceInfo info;
  if (window) {
    if (window->timeline.selection) info.selection = TimeRange{window->timeline.selection->start, window->timeline.selection->end};
    info.visible_range = TimeRange{window->timeline.view.start, window->timeline.view.end};
  }
  info.maneuvers.reserve(timeline.maneuvers.size());
  for (const present::TimelineEvent& event : timeline.maneuvers) {
    // Tack and gybe events map to their own kinds; every other timeline event becomes Other.
    const present::ManeuverKind kind = event.kind == present::TimelineEventKind::Tack   ? present::ManeuverKind::Tack
                                       : event.kind == present::TimelineEventKind::Gybe ? present::ManeuverKind::Gybe
                                                                                         : present::ManeuverKind::Other;
    info.maneuvers.push_back({event.time, kind});
  }
  for (const present::MediaSpan& span : plan.spans) {
    // A span whose duration is kUnknownEnd keeps kUnknownEnd as its end, rather than adding the
    // marker to its start.
    info.footage_spans.push_back(
        {span.start, span.duration == present::kUnknownEnd ? present::kUnknownEnd : span.start + span.duration});
  }
  info.maneuver_boat = timeline.main_boat_label;
  info.document_range = TimeRange{timeline.data_span.lo, timeline.data_span.hi};
  return info;
}

}  // namespace

void open_export_dialog(App& app, std::optional<platform::WindowId> window_id, const std::string& key,
                        ExportDialogMode mode, std::uint64_t photo_count) {
  // Without a document, nothing happens and nothing is logged.
  if (!app.document) return;
  const present::PresentationModel& model = app.document->model;
  const auto plan = std::find_if(model.plans.begin(), model.plans.end(),
                                 [&](const present::MediaGroupPlan& p) { return p.key == key; });
  if (plan == model.plans.end()) {
    base::log("tavio", "export: no chain for source {}", key);
    return;
  }
  const auto& sessions = app.document->sessions;
  // A group that is planned but not playing returns silently, unlike a missing plan, which is
  // logged.
  if (std::none_of(sessions.begin(), sessions.end(), [&](const PlaybackSession& s) { return s.key == key; })) return;

  // The analysis document may be absent; a null pointer is then passed on to the rotation and
  // probe helpers.
  const datasource::Document* document = model.analysis.document ? &model.analysis.document->document : nullptr;
  present::ExportDialogInit init;
  init.kind = kind_of(mode);
  if (is_photo_mode(mode)) {
    init.span_rotations = present::span_rotations_for_plan(*plan, document);
    // Exporting at the playhead always counts one photo; the all-photos mode takes the caller's
    // count.
    init.photo_count = mode == ExportDialogMode::PhotoAtPlayhead ? 1 : photo_count;
  } else {
    const std::optional<present::ExportProbe> probe = present::probe_export_chain(*plan, document);
    // A group without a readable video stream gets an error box and no dialog.
    if (!probe) {
      platform::show_error_box(*app.dialogs, dialog_parent_window(app, window_id), "Cannot export",
                               fmt::format("{} has no readable video in this media group.", plan->label));
      return;
    }
    init.span_rotations = probe->rotations;
    init.source_width = probe->width;
    init.source_height = probe->height;
    init.group_fps = probe->fps;
  }

  const DocumentWindow* window = nullptr;
  if (window_id) {
    // A window id that is no longer among the app's windows is treated as no window.
    if (auto found = app.windows.find(*window_id); found != app.windows.end()) window = &found->second;
  }
  // The default metric set goes in first, so take_pane_view only replaces it with a non-empty pane
  // list.
  init.opened_metrics = present::MetricSet::default_pane().before_gun;
  if (window) take_pane_view(app, *window, key, init);

  const present::TimeRange footage = present::footage_span(plan->spans);
  init.footage_start = footage.start;
  init.footage_end = footage.end;
  std::optional<TimeRange> selection;
  std::optional<TimeRange> visible;
  if (window) {
    if (window->timeline.selection) selection = TimeRange{window->timeline.selection->start, window->timeline.selection->end};
    visible = TimeRange{window->timeline.view.start, window->timeline.view.end};
  }
  // The opening range is chosen from the timeline selection, the visible range and the footage by
  // initial_export_range.
  const TimeRange initial = present::initial_export_range(selection, visible, footage);
  init.initial_start = initial.start;
  init.initial_end = initial.end;
  // Only maneuver-clip mode gets a clip source, and its presence is what makes the dialog body
  // show the maneuvers section.
  if (mode == ExportDialogMode::ManeuverClips) init.clip_source = clip_source(app, window, *plan);

  const present::AnalysisModel& analysis = model.analysis;
  init.settings = app.state.settings;
  init.group_name = plan->label;
  // The window's own boat selection wins over the primary boats. A boat without an analysis entry
  // gets an empty name, so boat_names stays index-aligned with overlay_boats.
  init.overlay_boats = window && window->boat_selection ? *window->boat_selection : analysis.primary_boats;
  for (const std::string& boat : init.overlay_boats) {
    const present::AnalysisBoat* found = analysis.find_boat(boat);
    init.boat_names.push_back(found ? found->name : base::SharedText());
  }
  init.channel_names = analysis.channel_names;
  // The default name is the sanitised group label followed by " export.mp4".
  init.default_file_name = present::sanitize_file_name(plan->label) + " export.mp4";
  // An unknown time zone name is dropped, leaving init.zone unset.
  if (model.timeline.zone && base::is_known_time_zone(*model.timeline.zone)) init.zone = model.timeline.zone;
  init.is_360_view = std::any_of(plan->spans.begin(), plan->spans.end(), [](const present::MediaSpan& s) { return s.is_360; });

  base::Result<std::vector<present::EncoderInfo>> listing = present::list_video_encoders();
  // A failed listing becomes an empty list, which the codec section reports through
  // no_encoder_message.
  const std::vector<present::EncoderInfo> encoders = listing.ok() ? std::move(*listing) : std::vector<present::EncoderInfo>{};
  // Assigning the slot replaces any export dialog the app already held.
  app.export_dialog = ExportDialogSlot{present::build_export_dialog_state(std::move(init), encoders), key};
}

}  // namespace tavio
