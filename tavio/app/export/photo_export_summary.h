#pragma once
// What the summary panel says once a photo export has ended: its heading, the folder or the
// error, the photos skipped, and its buttons.

#include <filesystem>
#include <optional>
#include <string>

#include "tavio/app/widgets/gui_text.h"
#include "tavio/app/core/worker_ports.h"

namespace tavio {

// The panel's texts without the GUI.
struct PhotoExportSummaryLines {
  std::string heading;  // "The photo export failed", "Exported 1 photo", "Exported {n} photos"
  std::string detail;   // the error text, or the folder
  std::optional<std::string> skipped;  // "Skipped {count}: this build cannot decode {it|them}."
  // "Show in Folder" opens this folder (an outcome that wrote something).
  std::optional<std::filesystem::path> show_folder;
};
PhotoExportSummaryLines photo_export_summary_lines(const PhotoExportReply& summary);

// Draws the summary inside its panel (at least 360 points wide): the heading, the folder or the
// error, the skipped line, then "OK" and, when photos were written, "Show in Folder", which
// shows the folder; either button sets `close`.
void photo_export_summary_text(const PhotoExportReply& summary, bool& close, const GuiText& text);

}  // namespace tavio
