#pragma once
// The photo export on the application side: the request from a media pane's export menu, which
// opens the export dialog in a photo mode; the launch once the dialog's "Export…" was pressed,
// which asks for the file or folder and starts the thread; the thread; and stopping it at exit.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "base/channel.h"
#include "base/result.h"
#include "present/analysis/analysis_model.h"
#include "present/export/export_progress.h"
#include "present/export/export_settings.h"
#include "present/export/output_files.h"
#include "present/media/media_plans.h"
#include "tavio/app/core/worker_ports.h"

namespace tavio {

class App;

// What the thread receives: copies only, never the App.
struct PhotoExportInputs {
  present::MediaGroupPlan plan;  // key, label and spans
  present::AnalysisModel analysis;  // the export copy
  present::PhotoExportSettings settings;
  std::optional<present::MediaSpan> photo;  // the photo at the playhead; none: every photo
  std::filesystem::path output;  // the chosen file, or folder
  std::shared_ptr<present::ExportProgress> progress;
  std::shared_ptr<present::PartFileRegistry> temporaries;
  base::Sender<PhotoExportReply> reply;
};

// The photo on screen in the group at the playback clock's current time.
std::optional<present::MediaSpan> find_photo_at_playhead(const App& app, const std::string& key);

// "{stem} {stamp}.jpg" with the photo's start in the zone; "photo.jpg" without a photo.
std::string photo_file_name_for_time(const std::optional<std::string>& zone, const present::MediaSpan* photo);
inline std::string default_photo_file_name() { return "photo.jpg"; }

// Starts the thread "photo-export" with the inputs; the spawn error's text when it cannot.
base::Result<std::thread> spawn_photo_export_thread(PhotoExportInputs inputs);

// The thread's body: renders on a device of its own, writes, and sends the one reply (an
// outcome or an error text). A failure it does not survive sends nothing.
void photo_export_thread(PhotoExportInputs inputs);

// At exit: the running photo export is asked to stop and given until `deadline` to end; a
// temporary it leaves is removed.
void cancel_photo_export(App& app);
void finish_photo_export_at_exit(App& app, std::chrono::steady_clock::time_point deadline);

}  // namespace tavio
