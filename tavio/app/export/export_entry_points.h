#pragma once
// Where the export commands hand over: the export dialog for a media source, and the photo
// export. Both are filled in by the export dialog and the photo export; until then they take
// the request and do nothing with it.

#include <cstdint>
#include <optional>
#include <string>

#include "tavio/platform/event_loop.h"

namespace tavio {

class App;

enum class ExportDialogMode : std::uint8_t { PhotoAtPlayhead = 0, AllPhotos = 1, Video = 2, ManeuverClips = 4 };
enum class PhotoExportMode : std::uint8_t { AtPlayhead = 0, AllPhotos = 1 };

// Opens the export dialog for the source, in the invoking window when it is still open.
void open_export_dialog(App& app, std::optional<platform::WindowId> window, const std::string& source,
                        ExportDialogMode mode);

// The export of the source's photos from a media pane's menu: refused with a box while a photo
// export runs; otherwise, when the group has photos (and one is at the playhead when that one
// is asked for), opens the export dialog in that photo mode. Built with the photo export.
void request_photo_export(App& app, std::optional<platform::WindowId> window, const std::string& source,
                          PhotoExportMode mode);

}  // namespace tavio
