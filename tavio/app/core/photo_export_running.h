#pragma once
// The application's record of the running photo export (at most one): what the exports popup
// shows of it and what the turn collects its reply from.

#include <cstdint>
#include <memory>
#include <string>

#include "base/channel.h"
#include "present/export/export_progress.h"
#include "present/export/output_files.h"
#include "tavio/app/core/worker_ports.h"

namespace tavio {

struct PhotoExportRunning {
  base::Receiver<PhotoExportReply> reply;
  std::string label;  // the media group's
  // Shared with the thread: photos done of the total, the phase and the cancel flag ("✖").
  std::shared_ptr<present::ExportProgress> progress;
  std::uint64_t photo_count = 0;  // 1 for the photo at the playhead
  // The file being written while it is not yet complete, removed when the program quits.
  std::shared_ptr<present::PartFileRegistry> temporaries;
};

}  // namespace tavio
