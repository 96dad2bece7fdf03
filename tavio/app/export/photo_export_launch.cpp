/*
 * Runs photo exports on a detached worker thread and keeps the single running one in
 * app.photo_export. request_photo_export checks the group and the photo before opening the export
 * dialog. start_photo_export runs after the dialog: it derives the source, asks for a file or
 * folder, and hands everything to the thread. The thread sends one reply through a one-slot
 * channel. cancel_photo_export asks the shared progress to stop, and finish_photo_export_at_exit
 * waits for the reply up to a deadline and then removes the temporary files.
 */
#include "tavio/app/export/photo_export_launch.h"

#include <fmt/format.h>

#include "base/log.h"
#include "base/thread_failure.h"
#include "base/thread_name.h"
#include "base/time/zones.h"
#include "present/export/photo_export.h"
#include "present/interop/export_compositor.h"
#include "tavio/app/core/app.h"
#include "tavio/app/commands/file_pickers.h"
#include "tavio/app/export/export_entry_points.h"
#include "tavio/app/export/export_source.h"
#include "tavio/app/import/media_pickers.h"
#include "tavio/app/core/media_pane_source.h"
#include "tavio/app/core/window_bookkeeping.h"
#include "tavio/platform/message_boxes.h"

namespace tavio {
namespace {

constexpr std::string_view kThreadName = "photo-export";

PhotoExportReply run_photo_export(PhotoExportInputs& in) {
  // The GPU context for the export is created on the worker thread itself, and a failure becomes
  // the reply's error message.
  auto gpu = present::create_export_gpu();
  if (!gpu) return std::move(gpu).take_error().message;
  const present::PartFileSlot temporaries{0, in.temporaries};
  // A set photo selects the single-photo mode, which reports one photo written into the output's
  // folder. Otherwise every photo of the plan is exported with progress reporting.
  if (in.photo) {
    base::Status written = present::export_photo_at_playhead(*gpu, in.analysis, in.settings, *in.photo,
                                                             in.output, temporaries);
    if (!written) return std::move(written).take_error().message;
    return PhotoExportSummary{in.output.parent_path(), 1, 0};
  }
  auto outcome = present::export_group_photos(*gpu, in.plan, in.analysis, in.settings, in.output, *in.progress,
                                              temporaries);
  if (!outcome) return std::move(outcome).take_error().message;
  return std::move(*outcome);
}

}  // namespace

std::optional<present::MediaSpan> find_photo_at_playhead(const App& app, const std::string& key) {
  if (!app.document) return std::nullopt;
  const present::MediaGroupPlan* plan = plan_for_group(*app.document, key);
  if (plan == nullptr) return std::nullopt;
  return present::photo_at(*plan, app.document->clock.now());
}

std::string photo_file_name_for_time(const std::optional<std::string>& zone, const present::MediaSpan* photo) {
  // A null photo gets the default name; otherwise the name carries the photo's start time,
  // formatted in the given zone.
  if (photo == nullptr) return default_photo_file_name();
  return present::stamped_photo_name(photo->path, base::format_file_stamp_in_zone(photo->start, zone));
}

void photo_export_thread(PhotoExportInputs inputs) {
  base::name_current_thread(kThreadName);
  try {
    PhotoExportReply reply = run_photo_export(inputs);
    inputs.reply.try_send(std::move(reply));  // nobody waiting any more is no failure
  } catch (const std::exception& e) {
    base::log("tavio", "photo export thread failed: {}", e.what());
    base::report_thread_failure(kThreadName, e.what());
  } catch (...) {
    base::log("tavio", "photo export thread failed");
    base::report_thread_failure(kThreadName, "unknown failure");
  }
}

base::Result<std::thread> spawn_photo_export_thread(PhotoExportInputs inputs) {
  try {
    // std::thread's constructor throws system_error when a thread cannot start, and that becomes
    // an error result instead.
    return std::thread(photo_export_thread, std::move(inputs));
  } catch (const std::system_error& e) {
    return base::make_error(e.what());
  }
}

void request_photo_export(App& app, std::optional<platform::WindowId> window, const std::string& source,
                          PhotoExportMode mode) {
  // Only one photo export may run at a time. Here the user is told in a message box, whereas
  // start_photo_export only logs.
  if (app.photo_export) {
    platform::show_error_box(*app.dialogs, dialog_parent_window(app, window), "Photo export in progress",
                             "Wait for the current photo export to finish before starting another.");
    return;
  }
  if (!app.document) return;
  const present::MediaGroupPlan* plan = plan_for_group(*app.document, source);
  if (plan == nullptr) {
    base::log("tavio", "photo export: no chain for source {}", source);
    return;
  }
  // A group with no photos logs and returns without opening the dialog.
  if (present::photo_count(*plan) == 0) {
    base::log("tavio", "photo export: {} has no photos", plan->label);
    return;
  }
  // The playhead mode needs a photo at the playhead right now; start_photo_export checks this
  // again after the dialog.
  if (mode == PhotoExportMode::AtPlayhead && !find_photo_at_playhead(app, source)) return;
  const bool all = mode == PhotoExportMode::AllPhotos;
  // The photo count shown is every photo of the group in the all-photos mode and 1 otherwise.
  open_export_dialog(app, window, source, all ? ExportDialogMode::AllPhotos : ExportDialogMode::PhotoAtPlayhead,
                     all ? present::photo_count(*plan) : 1);
}

// The launch for the group `key` after the export dialog's "Export…": the photo at the playhead
// into a file from the save dialog, or (`all_photos`) every photo into a folder from the folder
// picker. Refused while a photo export runs or before any window made the GPU context; nothing
// happens without a document, the group, the photo, or an answer.
void start_photo_export(App& app, const std::string& key, present::PhotoExportSettings settings, bool all_photos) {
  if (app.photo_export) {
    base::log("tavio", "photo export: one is already running; ignoring the new one");
    return;
  }
  if (!app.gpu) {
    base::log("tavio", "photo export: no GPU context yet");
    return;
  }
  std::optional<ExportSource> source = export_source(app, key, settings.overlay_boats, settings.overlay_metrics);
  if (!source) return;
  std::optional<present::MediaSpan> photo;
  if (!all_photos) {
    // The playhead may have left the photo while the dialog was open.
    photo = find_photo_at_playhead(app, key);
    if (!photo) return;
  }
  const platform::OsWindow* owner = dialog_parent_window(app);
  const std::optional<std::filesystem::path> output =
      all_photos ? pick_folder(*app.dialogs, owner)
                 : pick_save_path(*app.dialogs, owner, photo_file_name_for_time(settings.zone, &*photo), SaveKind::Image,
                                  app.document ? app.document->path.parent_path() : std::filesystem::path());
  if (!output) return;

  auto progress = present::ExportProgress::create(all_photos ? 0 : 1);
  // The temporaries registry is shared between the thread and app.photo_export, so the main thread
  // can remove part files after the thread stops.
  auto temporaries = std::make_shared<present::PartFileRegistry>();
  // Capacity one: the thread sends exactly one reply or none.
  auto channel = base::make_channel<PhotoExportReply>(1);
  const std::uint64_t count = all_photos ? present::photo_count(source->plan) : 1;
  // The label is copied before the plan is moved into the thread inputs.
  std::string label = source->plan.label;
  auto thread = spawn_photo_export_thread(PhotoExportInputs{std::move(source->plan), std::move(source->analysis),
                                                            std::move(settings), std::move(photo), *output, progress,
                                                            temporaries, std::move(channel.sender)});
  // When the thread cannot start, app.photo_export stays empty, so a new export can be tried.
  if (!thread) {
    base::log("tavio", "photo export: cannot start a thread: {}", thread.error());
    return;
  }
  // Detached: the main thread learns of completion only through the reply channel.
  thread->detach();
  base::log("tavio", "photo export started: {}", label);
  app.photo_export = PhotoExportRunning{std::move(channel.receiver), std::move(label), std::move(progress), count,
                                        std::move(temporaries)};
  app.exports_popup_open = true;
  request_repaint_all(app);
}

void cancel_photo_export(App& app) {
  // Only asks the thread to stop and does not wait for it.
  if (app.photo_export) app.photo_export->progress->request_cancel();
}

void finish_photo_export_at_exit(App& app, std::chrono::steady_clock::time_point deadline) {
  if (!app.photo_export) return;
  // Cancelling first lets the thread stop sooner, before the bounded wait.
  cancel_photo_export(app);
  PhotoExportReply reply;
  // A reply, or the channel closing, means the thread is done with its files.
  app.photo_export->reply.recv_until(reply, deadline);
  if (app.photo_export->temporaries) app.photo_export->temporaries->remove_all();
  // Clearing the state afterwards frees the slot that blocks another photo export.
  app.photo_export.reset();
}

}  // namespace tavio
