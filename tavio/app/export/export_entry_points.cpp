#include "tavio/app/export/export_entry_points.h"

namespace tavio {

// Seams: the photo export replaces these.
void request_photo_export(App&, std::optional<platform::WindowId>, const std::string&, PhotoExportMode) {}

void start_photo_export(App&, const std::string&, present::PhotoExportSettings, bool) {}

}  // namespace tavio
