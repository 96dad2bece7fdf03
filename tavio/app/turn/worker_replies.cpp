/*
 * Takes the replies of background workers on the turn's thread: the media scan, the export queue,
 * and the photo export. A finished scan's records are added to the target media group as one
 * undoable edit, and the media windows showing that group select the new files while each timeline
 * widens to include them. Export events print start and end lines on standard output and leave
 * telemetry breadcrumbs. While any export is busy, a sleep inhibitor is held and every window
 * repaints. Most replies also mark windows for repaint, so progress displays keep moving.
 */
#include "tavio/app/turn/worker_replies.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/log.h"
#include "base/log_text.h"
#include "datasource/edit/structure_builders.h"
#include "datasource/loading/body_queries.h"
#include "present/encoders/encoder_listing.h"
#include "present/media/added_extent.h"
#include "present/timeline/timeline_view.h"
#include "tavio/app/core/app.h"
#include "tavio/app/commands/media_edits.h"
#include "tavio/app/core/media_group_lookup.h"
#include "tavio/app/media_window/media_windows.h"
#include "base/number_text.h"
#include "tavio/app/core/standard_output.h"
#include "tavio/app/core/window_bookkeeping.h"
#include "tavio/platform/message_boxes.h"
#include "tavio/telemetry/telemetry.h"

namespace tavio {

using base::fixed_number;

namespace {

constexpr const char* kAddMediaTitle = "Add Media";
constexpr const char* kNotAdded =
    "These files could not be added to this media group, and nothing in the document was changed.";
// Sample rate used to turn PCM frame counts into seconds: 96000 frames print as 2.000 s.
constexpr double kPcmRate = 48000.0;

// How a media window names a file the import adds: the group as the window named it, the
// record's key and name.
MediaFileReference added_file(const GroupReference& group, const base::json::JsonValue& record) {
  // Key and name stay empty unless the record is an object whose member is a string.
  MediaFileReference file{group, std::nullopt, std::nullopt};
  const auto text = [&record](std::string_view member) -> std::optional<std::string> {
    const base::json::JsonValue* value = record.is_object() ? record.find(member) : nullptr;
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->as_string();
  };
  file.key = text("key");
  file.name = text("name");
  return file;
}

// Adds the scanned records at the end of the target group as one undoable step. Returns how
// many were added, or none when the step ended with its own message.
std::optional<std::size_t> add_scanned_media(App& app, const MediaScanPort& scan,
                                             std::vector<base::json::JsonValue> records) {
  const platform::OsWindow* owner = dialog_parent_window(app, scan.media_window());
  // Empty when no document is open or its analysis holds no loaded document, and group resolution
  // then goes on with no document.
  const datasource::Document* document =
      app.document && app.document->model.analysis.document ? &app.document->model.analysis.document->document : nullptr;
  const auto resolved = resolve_media_group(document, scan.target());
  if (const auto* error = std::get_if<GroupLookupError>(&resolved)) {
    base::log("tavio", "add media: the destination group does not resolve ({})", group_lookup_error_word(*error));
    platform::show_error_box(*app.dialogs, owner, kAddMediaTitle,
                             *error == GroupLookupError::Ambiguous
                                 ? "That media group cannot be told apart from another group: two groups share a name "
                                   "and neither carries a key.\n\nNothing was changed."
                                 : "That media group is not in the document any more. It may have been deleted or "
                                   "undone in another window.");
    return std::nullopt;
  }
  // From here the group is resolved to a single index, and both its identity and current asset
  // count must exist before anything is inserted.
  const std::size_t group = std::get<ResolvedGroup>(resolved).index;
  const datasource::LoadedDocument* loaded = document ? app.document->model.analysis.document.get() : nullptr;
  const auto address = loaded ? datasource::group_identity(*loaded, group) : std::nullopt;
  const auto count = loaded ? datasource::group_asset_count(*loaded, group) : std::nullopt;
  if (!address || !count) {
    base::log("tavio",
              "add media: refused (no document is open, the document has no mediaGroups[{}], or that group's "
              "`assets` key is absent or not an array)",
              group);
    platform::show_error_box(*app.dialogs, owner, kAddMediaTitle, kNotAdded);
    return std::nullopt;
  }
  MediaSelection added_files;
  // The selection is built from the records before they are moved into the inserts below.
  for (const base::json::JsonValue& record : records) added_files.push_back(added_file(scan.target(), record));
  std::vector<datasource::AssetInsert> inserts;
  // New assets go after the existing ones: with 5 assets and three records, they take positions 5,
  // 6 and 7.
  for (std::size_t i = 0; i < records.size(); ++i) inserts.push_back({*address, std::move(records[i]), *count + i});
  // Counted before the inserts are moved into the edit.
  const std::size_t added = inserts.size();
  auto entry = datasource::edit_add_media(std::move(inserts));
  if (!entry) {
    base::log("tavio",
              "add media: refused (nothing to add, or a record is not an object, carries no key, or carries an "
              "empty one)");
    platform::show_error_box(*app.dialogs, owner, kAddMediaTitle, kNotAdded);
    return std::nullopt;
  }
  // A failed apply leaves the document unchanged and shows the same not-added message.
  if (!apply_media_edit(app, std::move(*entry))) {
    platform::show_error_box(*app.dialogs, owner, kAddMediaTitle, kNotAdded);
    return std::nullopt;
  }
  // The media windows showing the group select the added files, and every timeline widens to
  // take them in (within the document's data).
  select_in_windows_showing(app, scan.target(), added_files);
  if (app.document) {
    const present::PresentationModel& model = app.document->model;
    // The extent covers only the added assets; each window's view is widened toward it but stays
    // within the timeline's data span.
    if (const auto extent = present::added_assets_extent(model.plans, group, *count, added)) {
      const present::TimeSpan span = model.timeline.data_span;
      for (auto& [id, window] : app.windows) {
        present::widen_view_to_include(window.timeline.view, extent->lo, extent->hi, span.lo, span.hi);
      }
    }
  }
  request_repaint_all(app);
  // The count returned here is what the scan's result message is built from.
  return added;
}

// A finished job reports its recorded duration, a started one the time elapsed so far, and one
// never started reports 0.
double wall_seconds(const ExportJobView& job) {
  if (job.run_duration) return job.run_duration->count();
  if (job.started) return std::chrono::duration<double>(platform::Clock::now() - *job.started).count();
  return 0;
}

// Without video parameters, only the label and output are printed; with them, the bit rate is
// shown in Mbit/s, so 8,000,000 prints as 8.0.
std::string started_lines(const ExportJobView& job) {
  if (!job.video) {
    return fmt::format("[tavio] export start: job {} “{}” -> {}\n", job.id, base::for_log(job.label),
                       base::for_log(job.output.native()));
  }
  const ExportVideoParameters& v = *job.video;
  return fmt::format("[tavio] export start: job {} “{}” — {}s media, {}x{} @ {} fps, {} {} Mbit/s, {} frames -> {}\n",
                     job.id, base::for_log(job.label), fixed_number(v.media_seconds, 2), v.width, v.height,
                     fixed_number(v.frame_rate, 3), present::fourcc_text(v.codec), fixed_number(v.bit_rate / 1e6, 1),
                     job.total_frames, base::for_log(job.output.native()));
}

std::string done_lines(const ExportJobView& job, const ExportDone& done, double wall) {
  // The hardware flag is tri-state, and an absent value prints as "unstated".
  const std::string hardware = done.hardware ? (*done.hardware ? "true" : "false") : "unstated";
  std::string out = fmt::format("[tavio] export done:  job {} “{}” -> {}\n", job.id, base::for_log(job.label),
                                base::for_log(job.output.native()));
  out += fmt::format("[tavio] export video: {} frames ({} gap), {} span open(s), hardware={}, overlay={}\n",
                     done.frames_encoded, done.gap_frames, done.spans_opened, hardware, done.overlay_drawn);
  out += fmt::format("[tavio] export audio: track={}, {}s written ({}s generated silence)\n", done.track_written,
                     fixed_number(static_cast<double>(done.pcm_frames) / kPcmRate, 3),
                     fixed_number(static_cast<double>(done.silence_frames) / kPcmRate, 3));
  if (job.video) {
    // The wall time is floored at 1e-9 so a zero duration cannot divide by zero; 60 s of media in
    // 30 s of wall time prints 2.00x.
    out += fmt::format("[tavio] export TOTAL: {}s media in {}s wall = {}x realtime  (overlay cpu {}s)\n",
                       fixed_number(job.video->media_seconds, 2), fixed_number(wall, 3),
                       fixed_number(job.video->media_seconds / std::max(wall, 1e-9), 2),
                       fixed_number(done.overlay_seconds, 3));
  } else {
    out += fmt::format("[tavio] export TOTAL: {}s wall  (overlay cpu {}s)\n", fixed_number(wall, 3),
                       fixed_number(done.overlay_seconds, 3));
  }
  return out;
}

// Writes a job's final lines once the queue reports it is no longer starting.
void report_finished(const ExportJobView& job) {
  const double wall = wall_seconds(job);
  if (const auto* done = std::get_if<ExportDone>(&job.state)) {
    const std::string lines = done_lines(job, *done, wall);
    // The done text always ends its first line with a newline, so the first line is written, then
    // the breadcrumb is added, then the remaining lines are written.
    const std::size_t first = lines.find('\n') + 1;
    write_stdout(std::string_view(lines).substr(0, first));
    const std::string hardware = done->hardware ? (*done->hardware ? "true" : "false") : "unstated";
    telemetry::add_breadcrumb("export", "user", telemetry::BreadcrumbLevel::Info, "export completed",
                              {{"job", base::json::JsonValue(job.id)},
                               {"wall_seconds", base::json::JsonValue(wall)},
                               {"frames", base::json::JsonValue(done->frames_encoded)},
                               {"hardware", base::json::JsonValue(hardware)}});
    write_stdout(std::string_view(lines).substr(first));
  } else if (const auto* failed = std::get_if<ExportFailed>(&job.state)) {
    write_stdout(fmt::format("[tavio] export FAILED: job {} “{}” after {}s: {}\n", job.id, base::for_log(job.label),
                             fixed_number(wall, 3), base::for_log(failed->error)));
    telemetry::add_breadcrumb("export", "error", telemetry::BreadcrumbLevel::Error, "export failed",
                              {{"job", base::json::JsonValue(job.id)},
                               {"wall_seconds", base::json::JsonValue(wall)},
                               {"error", base::json::JsonValue(failed->error)}});
  } else if (std::holds_alternative<ExportCancelled>(job.state)) {
    write_stdout(fmt::format("[tavio] export cancelled: job {} “{}” after {}s (the partial file has been deleted)\n",
                             job.id, base::for_log(job.label), fixed_number(wall, 3)));
  } else {
    // A job reported as finished but still queued or running is printed with its state and nothing
    // more.
    const char* state = std::holds_alternative<ExportQueued>(job.state) ? "Queued" : "Running";
    write_stdout(fmt::format("[tavio] export job {} finished as {}\n", job.id, state));
  }
}

}  // namespace

// Drops a scan when its media window has closed, a different document load has begun, or no
// document is open; otherwise polls it once.
void take_media_scan_result(App& app) {
  if (!app.media_scan) return;
  MediaScanPort& scan = *app.media_scan;
  // A scan nobody waits for any more stops scanning.
  if (!scan.media_window_open() || scan.load_generation() != app.load_generation || !app.document) {
    scan.cancel();
    app.media_scan.reset();
    return;
  }
  std::optional<ScanOutcome> outcome = scan.poll();
  if (!outcome) return;
  // The port moves out, so app.media_scan is empty on every path below, failure and cancel
  // included.
  const std::unique_ptr<MediaScanPort> finished = std::move(app.media_scan);
  // Whatever the outcome, the media windows stop showing the scan under way.
  repaint_media_windows(app);
  if (const auto* failed = std::get_if<ScanFailed>(&*outcome)) {
    platform::show_error_box(*app.dialogs, dialog_parent_window(app, finished->media_window()), kAddMediaTitle,
                             failed->error);
    return;
  }
  if (std::holds_alternative<ScanCancelled>(*outcome)) return;
  std::vector<base::json::JsonValue>& records = std::get<ScanFinished>(*outcome).assets;
  std::size_t added = 0;
  // An empty scan skips the edit and reports with a count of 0.
  if (!records.empty()) {
    const std::optional<std::size_t> result = add_scanned_media(app, *finished, std::move(records));
    // Any failure in adding has already shown its own box, so no result message follows it.
    if (!result) return;
    added = *result;
  }
  if (const std::optional<std::string> message = finished->result_message(added)) {
    platform::show_error_box(*app.dialogs, dialog_parent_window(app, finished->media_window()), kAddMediaTitle,
                             *message);
  }
}

// Events for jobs the queue no longer knows are skipped; every kind other than Started is treated
// as the job's end.
void poll_export_queue(App& app) {
  if (!app.exports) return;
  for (const ExportEvent& event : app.exports->poll()) {
    const std::optional<ExportJobView> job = app.exports->job(event.job);
    if (!job) continue;
    if (event.kind == ExportEvent::Kind::Started) {
      write_stdout(started_lines(*job));
    } else {
      report_finished(*job);
    }
  }
}

// The inhibitor is created on first need and reused. It is held once per busy stretch, and
// keep_awake is set even when the hold is refused, so a refusal is logged once, not every turn.
void keep_awake_for_exports(App& app) {
  const bool exporting = app.exports && app.exports->busy();
  if (exporting) {
    if (!app.keep_awake) {
      if (!app.sleep_inhibitor) app.sleep_inhibitor = platform::make_logind_sleep_inhibitor();
      if (!app.sleep_inhibitor->hold("Exporting video")) {
        base::log("tavio", "sleep assertion refused (Exporting video); a long export may be interrupted");
      }
      app.keep_awake = true;
    }
    // Progress displays move while exports exist.
    request_repaint_all(app);
  } else if (app.keep_awake) {
    // Released only when a hold was recorded, which also happens when the hold was refused.
    app.sleep_inhibitor->release();
    app.keep_awake = false;
  }
}

// Polls without blocking. A closed channel ends the export with a fixed status message, a reply
// ends it with that reply, and an empty poll leaves it running.
void take_photo_export_reply(App& app) {
  if (!app.photo_export) return;
  PhotoExportReply reply;
  switch (app.photo_export->reply.try_recv(reply)) {
    case base::RecvStatus::Empty:
    case base::RecvStatus::TimedOut:
      break;  // its progress moves: the popup is drawn again
    case base::RecvStatus::Closed:
      app.photo_export.reset();
      app.photo_export_status = PhotoExportReply{std::string("The photo export stopped unexpectedly.")};
      break;
    case base::RecvStatus::Received:
      app.photo_export.reset();
      if (const auto* error = std::get_if<std::string>(&reply)) {
        base::log("tavio", "photo export failed: {}", *error);
      } else {
        const PhotoExportSummary& summary = std::get<PhotoExportSummary>(reply);
        write_stdout(fmt::format("[tavio] photo export done: {} exported, {} skipped, into {}\n", summary.exported,
                                 summary.skipped, base::for_log(summary.folder.native())));
      }
      app.photo_export_status = std::move(reply);
      break;
  }
  // Reached on every poll while a photo export exists, so its popup redraws each turn.
  request_repaint_all(app);
}

}  // namespace tavio
