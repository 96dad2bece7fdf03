#pragma once
// What the window chrome reads of the photo export: the running one (for the exports toggle
// and popup) and the summary's body once one ended.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "present/export/export_progress.h"
#include "tavio/app/widgets/gui_text.h"
#include "tavio/app/core/worker_ports.h"

namespace tavio {

class App;

struct RunningPhotoExportView {
  std::string label;
  std::uint64_t photos = 0;
  std::shared_ptr<present::ExportProgress> progress;
};

std::optional<RunningPhotoExportView> running_photo_export(const App& app);

// The summary's texts and buttons for a finished photo export; sets `dismiss` when one of its
// buttons was used.
void photo_export_summary_body(const PhotoExportReply& outcome, bool& dismiss, const GuiText& text);

}  // namespace tavio
