#include "tavio/app/commands/media_changes.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/log.h"
#include "datasource/loading/body_queries.h"
#include "present/media/media_plans.h"
#include "tavio/app/core/app.h"
#include "tavio/app/core/media_workers.h"
#include "tavio/app/core/compositor.h"
#include "tavio/app/core/document_install.h"
#include "tavio/app/core/menu_sync.h"
#include "tavio/app/core/playback.h"
#include "tavio/app/core/window_bookkeeping.h"
#include "tavio/telemetry/telemetry.h"

namespace tavio {
namespace {

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// The groups that can be heard follow the new audio plans; a group that was heard when it
// left is heard again when it comes back (a removal followed by its undo).
void update_audible_groups(OpenDocument& document) {
  std::vector<std::string> with_sound;
  for (const present::AudioGroupPlan& group : document.model.audio_sources) with_sound.push_back(group.key);
  for (const std::string& key : document.audible_groups) {
    if (!contains(with_sound, key) && !contains(document.parked_audible_groups, key)) {
      document.parked_audible_groups.push_back(key);
    }
  }
  std::erase_if(document.audible_groups, [&](const std::string& key) { return !contains(with_sound, key); });
  std::erase_if(document.parked_audible_groups, [&](const std::string& key) {
    if (!contains(with_sound, key)) return false;
    if (!contains(document.audible_groups, key)) document.audible_groups.push_back(key);
    return true;
  });
}

// Panes of groups that left are emptied and remembered; remembered panes that are still
// empty show their group again once it is back. A remembered pane whose group has not come
// back stays remembered, so that a later undo still finds it.
void repair_window_panes(DocumentWindow& window, const std::vector<std::string>& keys) {
  for (present::DroppedMedia& dropped : window.layout.drop_missing_media(keys)) {
    window.emptied_media_panes[dropped.pane] = std::move(dropped.key);
  }
  std::map<std::uint64_t, std::string> offered = window.emptied_media_panes;
  window.layout.restore_media(offered, keys);
  std::erase_if(window.emptied_media_panes, [&](const auto& entry) {
    const std::optional<present::PaneContent> content = window.layout.content_of(entry.first);
    return content && content->is_media() && content->media() == entry.second;
  });
}

// The selection stays inside the data (nothing left of it: no selection); a selection drag in
// progress ends, since the range it started from may be gone.
void clip_timeline_selection(present::TimelineState& timeline, const present::TimeSpan& span) {
  if (timeline.selection) {
    present::TimeSelection& selection = *timeline.selection;
    selection.start = std::max(selection.start, span.lo);
    selection.end = std::min(selection.end, span.hi);
    if (!(selection.start < selection.end)) timeline.selection.reset();
  }
  timeline.selection_drag.mode = present::SelectionDragMode::None;
}

std::string positions_text(const std::vector<std::size_t>& positions) {
  return fmt::format("[{}]", fmt::join(positions, ", "));
}

std::string groups_left_message(const std::vector<std::string>& keys) {
  return fmt::format("{} media group(s) left the document: {}", keys.size(), fmt::join(keys, ", "));
}

}  // namespace

void apply_media_changes(App& app) {
  const std::vector<std::string> shown = shown_media_keys(app);
  const datasource::RelinkMap relinks = app.state.relinks;
  if (!app.document || !app.document->model.analysis.document) return;
  OpenDocument& document = *app.document;
  present::PresentationModel& model = document.model;
  const datasource::LoadedDocument& loaded = *model.analysis.document;

  present::MediaPlans media = present::build_media_group_plans(loaded.document, loaded.folder, relinks);
  const double t = document.clock.now();

  // The running workers are told to stop before the new ones start. The UI thread waits for
  // none of them: the threads are made and joined by the application's keeper of media threads.
  document.workers_cancel.raise();
  const ThreadStarter start = kept_threads(*app.media_threads);
  const MediaWorkerSync sync = start_media_worker_sync(media.plans.size(), start);

  std::vector<std::string> left;
  for (const PlaybackSession& session : document.sessions) {
    const bool stays = std::any_of(media.plans.begin(), media.plans.end(),
                                   [&](const present::MediaGroupPlan& plan) { return plan.key == session.key; });
    if (!stays) left.push_back(session.key);
  }

  model.plans = media.plans;
  model.group_asset_counts.assign(media.asset_counts.begin(), media.asset_counts.end());
  document.sessions.clear();
  document.sessions = start_media_worker(std::move(media.plans), media.asset_counts, shown, t, sync, start);

  model.audio_sources = std::move(media.audio_groups);
  update_audible_groups(document);

  model.unresolved = media.unresolved;
  app.unresolved_media = std::move(media.unresolved);
  model.timeline.set_coverage_bands(present::coverage_bands_of(model.plans));
  if (std::isfinite(t)) {
    // The playhead keeps its media time even when the edit shrank the span below it.
    present::TimeSpan& span = model.timeline.data_span;
    if (!std::isnan(span.lo)) span.lo = std::min(span.lo, t);
    if (!std::isnan(span.hi)) span.hi = std::max(span.hi, t);
  }

  document.clock.seek_generation = 0;
  document.workers_done = sync.done;
  document.workers_done_seen = false;
  document.workers_cancel = RaiseOnDrop(sync.stop);

  telemetry::set_document_context(document_telemetry(model));
  if (!left.empty()) {
    telemetry::add_breadcrumb("media", "default", telemetry::BreadcrumbLevel::Info, groups_left_message(left));
  }

  std::vector<std::string> keys;
  for (const PlaybackSession& session : document.sessions) keys.push_back(session.key);
  for (auto& [id, window] : app.windows) {
    repair_window_panes(window, keys);
    clip_timeline_selection(window.timeline, model.timeline.data_span);
    // The adjuster served a clip of the media as it was; the rest of its state (see-through,
    // size) stays for its next opening.
    window.offset_adjuster.pane.reset();
    prune_compositor_panes(window.gui->resources(), {});
    window.needs_repaint = true;
  }

  sync_playback_sessions(app);
  if (!model.audio_sources.empty()) {
    refresh_audio_output(app);
  } else if (app.audio) {
    app.audio->set_sources({});
  }
  update_window_titles(app);
  refresh_undo_redo_labels(app);
  seek_playback(app, t);
}

std::optional<TimeEditTargets> collect_time_edit_targets(const std::optional<OpenDocument>& document, std::size_t g,
                                                         const std::vector<std::size_t>& positions) {
  if (!document || !document->model.analysis.document) {
    base::log("tavio", "media time: no document is open");
    return std::nullopt;
  }
  const datasource::LoadedDocument& loaded = *document->model.analysis.document;
  std::optional<datasource::GroupAddress> group = datasource::group_identity(loaded, g);
  if (!group) {
    base::log("tavio", "media time: the document has no mediaGroups[{}]", g);
    return std::nullopt;
  }
  TimeEditTargets targets{std::move(*group), {}};
  for (datasource::AssetTimeSnapshot& file : datasource::group_asset_time_sources(loaded, g)) {
    if (std::find(positions.begin(), positions.end(), file.asset.position) != positions.end()) {
      targets.files.push_back(std::move(file));
    }
  }
  if (targets.files.size() != positions.size()) {
    base::log("tavio", "media time: refused (mediaGroups[{}] does not have every {}, or one of them is named twice)", g,
              positions_text(positions));
    return std::nullopt;
  }
  return targets;
}

}  // namespace tavio
