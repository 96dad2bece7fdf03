// The end of the run: the windows are remembered, the state saved, the statistics report
// printed, the usage session ended and this process's column-store folder removed.

#include <algorithm>
#include <chrono>

#include "datasource/colstore/instance.h"
#include "present/media/span_plan.h"
#include "tavio/app/core/app.h"
#include "tavio/app/core/export_queue_host.h"
#include "tavio/app/export/photo_export_launch.h"
#include "tavio/app/core/standard_output.h"
#include "tavio/app/core/stats_report.h"
#include "tavio/app/core/window_bookkeeping.h"
#include "tavio/state/storage.h"
#include "tavio/telemetry/telemetry.h"

namespace tavio {
namespace {

// The span the session last showed a frame of, else its first one.
const present::MediaSpan* reported_span(const PlaybackSession& session) {
  if (session.spans.empty()) return nullptr;
  if (session.shown_frame) {
    for (const present::MediaSpan& span : session.spans) {
      if (span.asset_index == session.shown_frame->asset_index) return &span;
    }
  }
  return &session.spans.front();
}

// What the compositor draws of the session: what its last frame was drawn as, else the
// projection its file was probed as.
datasource::ProjectionKind drawn_projection(const PlaybackSession& session) {
  if (session.shown_frame) return session.shown_frame->projection;
  const present::MediaSpan* span = reported_span(session);
  return span ? present::plan_span_media(*span).kind : datasource::ProjectionKind::Flat;
}

SessionStats session_stats(const PlaybackSession& session) {
  SessionStats stats;
  stats.label = session.label;
  stats.presented = session.presented;
  stats.active = session.active;
  stats.ended = session.ended;
  present::SpanPlan plan;
  if (const present::MediaSpan* span = reported_span(session)) plan = present::plan_span_media(*span);
  stats.projection = datasource::projection_word(plan.kind);
  const std::optional<present::FrameMessage>& frame = session.shown_frame;
  stats.drawn = datasource::projection_word(drawn_projection(session));
  if (plan.kind == datasource::ProjectionKind::FisheyePair && frame && frame->storage2 && frame->lens &&
      frame->lens2 && frame->partner_name) {
    stats.partner = *frame->partner_name;
  }
  if (frame) stats.levelling = levelling_piece(frame->camera_levelling, frame->gravity);
  return stats;
}

// The 360-degree views of a window's leaves as the report lists them, in leaf order. A leaf is
// on a sphere when a session of its group draws one (the first such session is its source).
std::vector<LeafViewStats> leaf_views(const present::Layout& layout, const std::vector<PlaybackSession>& sessions) {
  std::vector<LeafViewStats> views;
  for (const present::PaneEntry& leaf : layout.leaves()) {
    const std::optional<present::View360> view = layout.view360(leaf.pane);
    if (!view) continue;
    std::optional<datasource::ProjectionKind> drawn;
    std::optional<datasource::CameraLevellingInfo> source;
    if (leaf.content.is_media()) {
      for (const PlaybackSession& session : sessions) {
        if (session.key != leaf.content.media() || !datasource::is_spherical(drawn_projection(session))) continue;
        drawn = drawn_projection(session);
        if (session.shown_frame) source = session.shown_frame->camera_levelling;
        break;
      }
    }
    if (auto stats = leaf_view_stats(leaf.pane, *view, drawn, source)) views.push_back(std::move(*stats));
  }
  return views;
}

// The boats a window shows, by name when the document has a boat of that key.
std::vector<std::string_view> selected_boat_names(const present::AnalysisModel& analysis,
                                                  const std::vector<std::string>& keys) {
  std::vector<std::string_view> names;
  for (const std::string& key : keys) {
    const present::AnalysisBoat* boat = analysis.find_boat(key);
    names.push_back(boat ? std::string_view(boat->name) : std::string_view(key));
  }
  return names;
}

// The main window first, then by window id.
std::vector<WindowId> report_window_order(const App& app) {
  std::vector<WindowId> ids;
  for (const auto& [id, window] : app.windows) ids.push_back(id);
  std::stable_partition(ids.begin(), ids.end(), [&](WindowId id) { return app.main_window == id; });
  return ids;
}

DocumentStats document_stats(const App& app, const OpenDocument& document) {
  DocumentStats stats;
  stats.title = document.model.title;
  stats.path = document.path.string();
  for (const PlaybackSession& session : document.sessions) stats.sessions.push_back(session_stats(session));
  const present::AnalysisModel& analysis = document.model.analysis;
  for (WindowId id : report_window_order(app)) {
    const DocumentWindow& window = app.windows.at(id);
    WindowStats entry;
    entry.redraws = window.frames_drawn;
    entry.leaves = window.layout.leaf_count();
    entry.views = leaf_views(window.layout, document.sessions);
    entry.overlay_drags = window.overlay_drags;
    const std::vector<std::string>& keys = window.boat_selection ? *window.boat_selection : analysis.primary_boats;
    entry.selected_boats = selected_boat_names(analysis, keys);
    entry.boats = analysis.boat_list().size();
    stats.windows.push_back(std::move(entry));
  }
  for (const present::UnresolvedAsset& asset : app.unresolved_media) stats.unresolved_paths.push_back(asset.path.string());
  return stats;
}

}  // namespace

RunStats App::run_stats() const {
  RunStats stats;
  stats.wall_seconds = seconds_since_start(platform::Clock::now());
  stats.redraws = closed_window_redraws;
  for (const auto& [id, window] : windows) stats.redraws += window.frames_drawn;
  stats.windows = windows.size();
  stats.scrub_test = scrub_test;
  if (stats.scrub_test) {
    stats.scrub_test->from -= scrub_sweep_base;
    stats.scrub_test->to -= scrub_sweep_base;
  }
  stats.scrub_seeks = scrub_seeks;
  if (document) stats.document = document_stats(*this, *document);
  return stats;
}

std::string App::stats_report() const { return format_stats_report(run_stats()); }

void App::exiting(platform::EventLoop&) {
  // A start-up that failed ends with its error alone.
  if (fatal_error) {
    telemetry::end_usage_session();
    return;
  }
  // The photo export stops within the export queue's wait at exit.
  const auto exports_deadline = std::chrono::steady_clock::now() + kExportExitWait;
  cancel_photo_export(*this);
  if (exports) exports->shutdown();
  finish_photo_export_at_exit(*this, exports_deadline);
  snapshot_open_windows(*this);
  save_app_state(state);
  // The report goes out in pieces as it is made; after a failed write the rest is dropped.
  StdoutWrite written;
  write_stats_report(run_stats(), [&](std::string_view piece) {
    if (written.outcome == StdoutWrite::Outcome::Written) written = try_write_stdout(piece);
  });
  // A report that could not be written still lets both of these finish before the run ends
  // by the standard-output rule.
  telemetry::end_usage_session();
  // A document still loading writes into the column store: its loader is waited for and joined
  // before the store's folder goes.
  document_loaders.reset();
  datasource::release_colstore_instance();
  exit_code = exit_code_after_output(written, exit_code);
}

}  // namespace tavio
