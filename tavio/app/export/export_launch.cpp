/*
 * Turns a request left by the export dialog into work. A video or a batch of maneuver clips goes
 * onto the export queue, a photo request goes to start_photo_export, and a Close matches no branch
 * and does nothing. Both queue paths first ask the user for a destination. They then build a
 * JobSource, which derives the overlay channels and copies the group's plan and analysis out of
 * the live document. start_export_request(App&) empties app.pending_export before launching, so
 * each stored request runs at most once.
 */
#include "tavio/app/export/export_launch.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include <fmt/format.h>

#include "base/log.h"
#include "base/utf8.h"
#include "present/analysis/analysis_model.h"
#include "present/export/output_names.h"
#include "present/media_duration.h"
#include "tavio/app/core/app.h"
#include "tavio/app/commands/file_pickers.h"
#include "tavio/app/core/derived_metrics.h"
#include "tavio/app/export/export_entry_points.h"
#include "tavio/app/import/media_pickers.h"
#include "tavio/app/core/list_steps.h"
#include "tavio/app/core/standard_output.h"
#include "tavio/app/core/window_bookkeeping.h"
#include "tavio/telemetry/telemetry.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;
using base::json::JsonValue;

// What every job of a request runs on: the group's spans and a copy of the analysis that
// already holds every channel the overlay samples. None when the document or the group went
// away.
struct JobSource {
  present::MediaGroupPlan plan;
  present::AnalysisModel analysis;
};

// Adds every channel of every overlay metric to each overlay boat's entry, then derives them. For
// example, two boats and one metric with three channels add those three channels under each boat's
// name. This happens before the clone, so the clone holds what the overlay samples.
std::optional<JobSource> prepare_job_source(App& app, const std::string& key, const present::ExportSettings& settings) {
  refresh_derived_metrics(app);
  if (!app.document) return std::nullopt;
  present::PresentationModel& model = app.document->model;
  // This is a copy, so the loop adds to it and not to the model's own standing request.
  present::DerivedRequest request = model.analysis.requested;
  for (const std::string& boat : settings.overlay_boats) {
    for (const present::Metric& metric : settings.overlay_metrics) {
      request[boat].insert(metric.channels.begin(), metric.channels.end());
    }
  }
  present::refresh_derived_channels(model.analysis, request);
  // A linear search by key; the first matching plan is used, and a missing group yields none.
  const auto plan = std::find_if(model.plans.begin(), model.plans.end(),
                                 [&](const present::MediaGroupPlan& p) { return p.key == key; });
  if (plan == model.plans.end()) return std::nullopt;
  // Only group_index, label, key and spans are copied into the fresh plan; every other field keeps
  // its default.
  JobSource source;
  source.plan.group_index = plan->group_index;
  source.plan.label = plan->label;
  source.plan.key = plan->key;
  source.plan.spans = plan->spans;
  source.analysis =
      present::clone_analysis_for_export(model.analysis, settings.overlay_boats, settings.overlay_metrics);
  return source;
}

std::string resolution_text(const present::ExportSettings& settings) {
  return fmt::format("{}x{}", settings.width, settings.height);
}

void launch_video(App& app, const std::string& key, export_request::Video request) {
  present::ExportSettings settings = std::move(request.settings);
  if (request.ask_for_path) {
    // Only the file name of the suggested path is offered, falling back to export.mp4 when it is
    // empty. The save dialog comes before prepare_job_source, so a cancelled dialog skips the
    // channel derivation.
    std::string suggested = settings.output_path.filename().string();
    if (suggested.empty()) suggested = "export.mp4";
    const std::optional<fs::path> chosen =
        pick_save_path(*app.dialogs, dialog_parent_window(app), base::utf8_lossy(suggested), SaveKind::Video,
                       app.document ? app.document->path.parent_path() : fs::path());
    if (!chosen) return;
    settings.output_path = *chosen;
  }
  std::optional<JobSource> source = prepare_job_source(app, key, settings);
  // A source exists only when a document exists, which the dereference of app.document on the next
  // line depends on.
  if (!source || !app.exports || !app.exports->queue()) return;
  settings.document_path = app.document->path;
  // A reversed range counts as zero seconds. For example, a start of 12.5 and an end of 72.5 give
  // 60 seconds for the label and the breadcrumb.
  const double seconds = std::max(settings.end - settings.start, 0.0);
  const std::string label = fmt::format("{} — {}", source->plan.label, present::format_media_duration(seconds));
  // The resolution and fps are read out before `settings` is moved into the queue.
  const std::string resolution = resolution_text(settings);
  const double fps = settings.fps;
  // A nullopt batch queues this as a standalone job rather than part of a batch.
  const std::uint64_t id = app.exports->queue()->enqueue_video(std::nullopt, label, std::move(settings),
                                                               std::move(source->plan), std::move(source->analysis));
  write_stdout(fmt::format("[tavio] export queued: job {}\n", id));
  telemetry::add_breadcrumb("export", "user", telemetry::BreadcrumbLevel::Info, "export started",
                            {{"job", JsonValue(id)},
                             {"resolution", JsonValue(resolution)},
                             {"fps", JsonValue(fps)},
                             {"media_seconds", JsonValue(seconds)}});
  app.exports_popup_open = true;
}

void launch_clips(App& app, const std::string& key, export_request::Clips request) {
  // An empty clip list returns before the folder picker opens.
  if (request.clips.empty()) return;
  const std::optional<fs::path> picked = pick_folder(*app.dialogs, dialog_parent_window(app));
  if (!picked) return;
  const fs::path folder = *picked;

  std::optional<JobSource> source = prepare_job_source(app, key, request.settings);
  if (!source || !app.exports || !app.exports->queue()) return;
  present::ExportQueue& queue = *app.exports->queue();
  request.settings.document_path = app.document->path;
  const present::TimelineModel& timeline = app.document->model.timeline;

  // Starts from the names already present in the folder, and is handed to each reservation in
  // turn, so clips in one batch are checked against the same set.
  std::set<std::string> taken = present::folder_file_names(folder);
  const std::uint64_t batch = queue.add_batch("Maneuver clips — " + source->plan.label);
  std::uint64_t queued = 0;
  std::uint64_t failed = 0;
  for (const present::ManeuverClip& clip : request.clips) {
    present::TimelineEvent maneuver;
    maneuver.time = clip.time;
    // Any kind other than Gybe is labelled as a tack.
    maneuver.kind = clip.kind == present::ManeuverKind::Gybe ? present::TimelineEventKind::Gybe
                                                               : present::TimelineEventKind::Tack;
    const std::string label = maneuver_clip_labels_step(timeline, maneuver);
    base::Result<present::ReservedFile> reserved = present::reserve_file_in(folder, clip.file_name, taken);
    // A clip whose file cannot be reserved becomes a failed entry in the batch and is skipped; the
    // remaining clips still queue.
    if (!reserved.ok()) {
      base::log("tavio", "maneuver export: {}", reserved.error());
      queue.push_failed(batch, label, folder / clip.file_name, reserved.error());
      ++failed;
      continue;
    }
    // Each clip gets its own copy of the shared settings, with only its range and reserved path
    // changed.
    present::ExportSettings settings = request.settings;
    settings.start = clip.clip_start;
    settings.end = clip.clip_end;
    settings.output_path = reserved->path;
    // The queue removes the reserved file while it is still empty when this job fails.
    settings.runner_cleans_output = false;
    // The plan and analysis are passed as lvalues, not moved, because every clip's job uses them.
    queue.enqueue_video(batch, label, std::move(settings), source->plan, source->analysis, reserved->identity);
    ++queued;
  }
  queue.prune_batches();
  // Logs how many clips were queued out of the total, so any reservation failures show up as a
  // shortfall.
  base::log("tavio", "maneuver export queued: {} of {} clips into {}", queued, request.clips.size(), folder.string());
  telemetry::add_breadcrumb("export", "user", telemetry::BreadcrumbLevel::Info, "maneuver clips started",
                            {{"batch", JsonValue(batch)},
                             {"clips", JsonValue(queued)},
                             {"failed", JsonValue(failed)},
                             {"resolution", JsonValue(resolution_text(request.settings))}});
  app.exports_popup_open = true;
}

}  // namespace

void start_export_request(App& app, const std::string& key, ExportRequest request) {
  // Close has no branch, so visiting it does nothing; the dialog was already cleared when the
  // request was stored.
  std::visit(
      [&](auto&& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, export_request::Video>) {
          launch_video(app, key, std::move(r));
        } else if constexpr (std::is_same_v<R, export_request::Clips>) {
          launch_clips(app, key, std::move(r));
        } else if constexpr (std::is_same_v<R, export_request::Photos>) {
          start_photo_export(app, key, std::move(r.settings), r.all_photos);
        }
      },
      request);
}

void start_export_request(App& app) {
  // The pending request is cleared before it launches, so it cannot run again on a later pass.
  std::optional<PendingExportRequest> pending = std::exchange(app.pending_export, std::nullopt);
  if (pending) start_export_request(app, pending->key, std::move(pending->request));
}

}  // namespace tavio
