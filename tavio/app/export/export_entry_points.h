#pragma once
// Where the export commands hand over: the export dialog for a media source, and the photo
// export (its request, and the launch of a photo request the dialog left).

#include <cstdint>
#include <optional>
#include <string>

#include "present/export/export_settings.h"
#include "tavio/platform/event_loop.h"

namespace tavio {

class App;

enum class ExportDialogMode : std::uint8_t { PhotoAtPlayhead = 0, AllPhotos = 1, Video = 2, ManeuverClips = 4 };
enum class PhotoExportMode : std::uint8_t { AtPlayhead = 0, AllPhotos = 1 };

// Opens the export dialog for the source, in the invoking window when it is still open;
// `photo_count` is read in the photo modes only. Replaces a dialog that is open.
void open_export_dialog(App& app, std::optional<platform::WindowId> window, const std::string& source,
                        ExportDialogMode mode, std::uint64_t photo_count = 0);

// Starts exporting the source's photos; the photo export checks the document, the source, a
// running export and the photo at the playhead itself.
void request_photo_export(App& app, std::optional<platform::WindowId> window, const std::string& source,
                          PhotoExportMode mode);

// Carries out the photo request the export dialog left: asks where to save and starts the
// photo export thread.
void start_photo_export(App& app, const std::string& source, present::PhotoExportSettings settings, bool all_photos);

}  // namespace tavio
