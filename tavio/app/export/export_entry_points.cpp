#include "tavio/app/export/export_entry_points.h"

namespace tavio {

// Seams: the export dialog and the photo export replace these.
void open_export_dialog(App&, std::optional<platform::WindowId>, const std::string&, ExportDialogMode) {}

void request_photo_export(App&, std::optional<platform::WindowId>, const std::string&, PhotoExportMode) {}

}  // namespace tavio
