/*
 * Takes the document loader's reply on an event-loop turn and turns it into an error box or an
 * installed document. take_loader_reply polls the PendingLoad's receiver. A closed channel or an
 * error result goes to the report helpers, a reply of an older generation is dropped while the
 * load stays pending, and a success goes to install_document. install_document resets every window
 * it is given a layout for, starts the media workers for the media shown in windows that are not
 * minimised, and builds a paused clock at the model's initial playhead. It then refreshes
 * compositor panes, settings, metrics, playback, audio, titles, menus and the saved state.
 */
#include "tavio/app/core/document_install.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "base/log.h"
#include "tavio/app/core/app.h"
#include "tavio/app/core/pane_collection.h"
#include "tavio/app/core/media_workers.h"
#include "tavio/app/core/compositor.h"
#include "tavio/app/core/derived_metrics.h"
#include "tavio/app/core/menu_sync.h"
#include "tavio/app/core/playback.h"
#include "tavio/app/core/window_bookkeeping.h"
#include "tavio/platform/message_boxes.h"
#include "tavio/state/storage.h"
#include "tavio/telemetry/telemetry.h"

namespace tavio {
namespace {

// How many unresolved assets the breadcrumb of an install names.
constexpr std::size_t kBreadcrumbAssets = 5;

// The loader's channel closed without a reply. Only a first open closes the current document; a
// reload leaves the shown document in place.
void report_lost_load(App& app, const PendingLoad& load) {
  if (!load.reload) close_current_document(app);
  const std::string verb = load.reload ? "reloaded" : "opened";
  platform::show_error_box(*app.dialogs, dialog_parent_window(app),
                           load.reload ? "Could not reload document" : "Could not open document",
                           fmt::format("{} could not be {}.", load.path.string(), verb));
  request_repaint_all(app);
}

// The loader answered with an error. A reload keeps the open document and says so in the box; a
// first open closes the current document before showing the error.
void report_failed_load(App& app, const PendingLoad& load, const std::string& error) {
  if (load.reload) {
    base::log("tavio", "reload failed: {}", error);
    platform::show_error_box(
        *app.dialogs, dialog_parent_window(app), "Could not reload document",
        fmt::format("{}\n\n{}\n\nThe document that is open was left unchanged.", load.path.string(), error));
  } else {
    close_current_document(app);
    base::log("tavio", "open failed: {}", error);
    platform::show_error_box(*app.dialogs, dialog_parent_window(app), "Could not open document",
                             fmt::format("{}\n\n{}", load.path.string(), error));
  }
  request_repaint_all(app);
}

// The message and "count" carry the full number, while "first" names at most kBreadcrumbAssets of
// them, joined by ", ". For example, with 7 unresolved assets the message says 7 and the names
// list the first five.
void add_unresolved_breadcrumb(const std::vector<present::UnresolvedAsset>& unresolved) {
  std::string first;
  for (std::size_t i = 0; i < unresolved.size() && i < kBreadcrumbAssets; ++i) {
    if (i > 0) first += ", ";
    first += unresolved[i].display;
  }
  telemetry::add_breadcrumb("media", "error", telemetry::BreadcrumbLevel::Error,
                            fmt::format("{} asset(s) could not be opened", unresolved.size()),
                            {{"count", base::json::JsonValue(unresolved.size())}, {"first", base::json::JsonValue(first)}});
}

// The heard groups: the remembered one when the document has it, else its first audio group.
std::vector<std::string> initial_audible_groups(const App& app, const present::PresentationModel& model) {
  // A document without audio groups starts with nothing heard.
  if (model.audio_sources.empty()) return {};
  // The remembered key counts only if this document has a group with that key; otherwise the loop
  // finds nothing and the first group is used.
  if (app.state.default_audible) {
    for (const present::AudioGroupPlan& group : model.audio_sources) {
      if (group.key == *app.state.default_audible) return {group.key};
    }
  }
  return {model.audio_sources.front().key};
}

// A window's view of the previous document is forgotten; it starts on the new layout.
void reset_window_for_document(DocumentWindow& window, present::Layout layout, const present::TimelineModel& timeline) {
  window.layout = std::move(layout);
  // The timeline view is fitted to the new document's timeline model.
  present::reset_timeline_for_model(window.timeline, timeline);
  window.boat_selection.reset();
  window.active_pane.reset();
  window.overlay_positions.clear();
  window.emptied_media_panes.clear();
  // Pane ids start afresh with the new layout: nothing kept for the old panes may reach the new
  // ones (a free map view would leave the new boats off screen).
  window.map_views.clear();
  window.track_colourings.clear();
  window.comment_drafts.clear();
  window.comment_layouts.clear();
  window.paint_history.clear();
  window.metrics_editor.reset();
  window.comment_draft.reset();
  window.offset_adjuster = OffsetAdjusterPlace{};
  window.needs_repaint = true;
}

}  // namespace

// Media groups, assets, races and the 360 flag keep their defaults when the analysis holds no
// loaded document.
telemetry::DocumentTelemetry document_telemetry(const present::PresentationModel& model) {
  telemetry::DocumentTelemetry context;
  for (const present::AnalysisBoat& boat : model.analysis.boat_list()) context.boat_keys.push_back(boat.key);
  context.format = model.is_tvd3 ? "tvd3" : "tvd2";
  context.boats = context.boat_keys.size();
  if (const auto& loaded = model.analysis.document) {
    const datasource::Document& document = loaded->document;
    context.media_groups = document.media_groups.size();
    for (const datasource::MediaGroup& group : document.media_groups) {
      context.assets += group.assets.size();
      // has_360 becomes true once any asset of any group is a 360 video and then stays true.
      for (const datasource::Asset& asset : group.assets) context.has_360 = context.has_360 || asset.is_360_video;
    }
    context.races = document.races.size();
  }
  context.audio_groups = model.audio_sources.size();
  context.unresolved = model.unresolved.size();
  // The span is floored at 1e-9 s, so an empty or inverted span reports a tiny positive duration,
  // never zero or a negative one.
  context.duration_secs = std::max(model.timeline.data_span.hi - model.timeline.data_span.lo, 1e-9);
  return context;
}

// A linear search keeps the first occurrence in leaf order. For example, leaves A, B, A give [A,
// B].
std::vector<std::string> collect_media_pane_keys(const present::Layout& layout) {
  std::vector<std::string> keys;
  for (const present::PaneEntry& leaf : layout.leaves()) {
    if (!leaf.content.is_media()) continue;
    if (std::find(keys.begin(), keys.end(), leaf.content.media()) == keys.end()) keys.push_back(leaf.content.media());
  }
  return keys;
}

std::vector<std::string> shown_media_keys(const App& app) {
  std::vector<std::string> shown;
  for (WindowId id : app.windows_in_order()) {
    const DocumentWindow& window = app.windows.at(id);
    // Minimised windows are skipped, so their media do not count as shown.
    if (window.minimised) continue;
    for (std::string& key : collect_media_pane_keys(window.layout)) {
      if (std::find(shown.begin(), shown.end(), key) == shown.end()) shown.push_back(std::move(key));
    }
  }
  return shown;
}

// Returns true only when no reply has come yet or the reply belonged to an older load. Each other
// path clears app.loader, so the load is no longer pending.
bool take_loader_reply(App& app) {
  if (!app.loader) return false;
  LoadReply reply;
  const base::RecvStatus status = app.loader->reply.try_recv(reply);
  if (status == base::RecvStatus::Empty) return true;
  if (status == base::RecvStatus::Closed) {
    // app.loader is cleared before the report, so nothing is left pending while the error box is
    // up.
    const PendingLoad load = std::exchange(app.loader, std::nullopt).value();
    report_lost_load(app, load);
    return false;
  }
  // A reply of a superseded load is dropped. app.loader stays set, because the latest load is
  // still to answer.
  if (reply.generation != app.load_generation) return true;
  const PendingLoad load = std::exchange(app.loader, std::nullopt).value();
  // The relink answers are stored and saved before the result is checked, so they are kept even
  // when the load fails.
  if (reply.relinks) {
    app.state.relinks = std::move(*reply.relinks);
    save_app_state(app.state);
  }
  if (!reply.result.ok()) {
    report_failed_load(app, load, reply.result.error());
    return false;
  }
  // With no document window left, the loaded model is not installed.
  if (!app.windows.empty()) {
    install_document(app, load.path, std::move(*reply.result));
    // Hands the watch the stamp read just before the file was read; the watch uses it only if it
    // is waiting for one.
    if (app.document_watch) adopt_loader_stamp(*app.document_watch, reply.stamp);
  }
  return false;
}

void install_document(App& app, std::filesystem::path path, std::unique_ptr<present::PresentationModel> model) {
  // The previous document is dropped before any worker or layout for the new one is set up.
  app.document.reset();
  telemetry::set_document_context(document_telemetry(*model));

  const ThreadStarter start = kept_threads(*app.media_threads);
  // The worker sync is sized by the number of media group plans.
  const MediaWorkerSync sync = start_media_worker_sync(model->plans.size(), start);
  const std::vector<present::MediaRef> refs = present::playable_media_refs(model->plans);
  std::vector<WindowLayoutChoice> layouts =
      window_layouts_for_document(app.windows_in_order(), app.state.windows, 0, refs, app.windows);
  for (WindowLayoutChoice& choice : layouts) {
    reset_window_for_document(app.windows.at(choice.window), std::move(choice.layout), model->timeline);
  }
  // The shown keys are gathered only after the windows hold their new layouts, so they name the
  // new document's media panes.
  const std::vector<std::string> shown = shown_media_keys(app);

  const double playhead = model->timeline.initial_playhead();
  OpenDocument document;
  document.sessions = start_media_worker(model->plans, model->group_asset_counts, shown, playhead, sync, start);
  document.workers_done = sync.done;
  document.workers_cancel = RaiseOnDrop(sync.stop);
  document.path = std::move(path);
  document.audible_groups = initial_audible_groups(app, *model);
  const platform::Instant now = platform::Clock::now();
  // The clock starts paused at the initial playhead, at rate 1, anchored at now.
  document.clock.anchor = now;
  document.clock.base = playhead;
  document.clock.rate = 1.0;
  document.clock.paused = true;
  document.frame_stats_epoch = now;
  document.model = std::move(*model);
  app.document = std::move(document);
  // The model now lives inside app.document; the unique_ptr passed in is empty from here on.
  const present::PresentationModel& installed = app.document->model;

  if (!installed.unresolved.empty()) add_unresolved_breadcrumb(installed.unresolved);
  app.unresolved_media = installed.unresolved;
  // An empty keep set drops every compositor pane resource that was kept for the old pane ids.
  for (auto& [id, window] : app.windows) prune_compositor_panes(window.gui->resources(), {});
  push_settings_to_windows(app);
  refresh_derived_metrics(app);
  sync_playback_sessions(app);
  if (!installed.audio_sources.empty()) {
    refresh_audio_output(app);
  } else if (app.audio) {
    app.audio->set_sources({});
  }

  update_window_titles(app);
  mark_menu_rate(app, 1.0);
  refresh_save_items(app);
  refresh_undo_redo_labels(app);
  app.state.push_recent_document(app.document->path.string());
  save_app_state(app.state);
  refresh_open_recent(app);

  // The scrub test's times are relative until a document is installed. They are shifted once by
  // the data span's start. For example, from 10 with a start of 1000 becomes 1010.
  if (app.scrub_rebase_pending && app.scrub_test) {
    app.scrub_test->from += installed.timeline.data_span.lo;
    app.scrub_test->to += installed.timeline.data_span.lo;
    app.scrub_rebase_pending = false;
    app.scrub_sweep_base = installed.timeline.data_span.lo;
  }
  // --start applies to the first installed document only.
  if (const std::optional<double> start = std::exchange(app.start_time, std::nullopt)) seek_playback(app, *start);
}

}  // namespace tavio
