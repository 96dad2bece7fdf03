#include "tavio/app/export/export_entry_points.h"

namespace tavio {

// Seam: the export dialog replaces this.
void open_export_dialog(App&, std::optional<platform::WindowId>, const std::string&, ExportDialogMode, std::uint64_t) {}

}  // namespace tavio
