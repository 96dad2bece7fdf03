#pragma once
// What the export dialog hands back to the launch, and the dialog as the application holds
// it: at most one, with the key of the media group it was opened for.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "present/export/export_dialog_state.h"
#include "present/export/export_settings.h"

namespace tavio {

namespace export_request {
// One video; with `ask_for_path` the launch asks where to save it first.
struct Video {
  present::ExportSettings settings;
  bool ask_for_path = true;
};
// The photo at the playhead, or every photo of the group.
struct Photos {
  present::PhotoExportSettings settings;
  bool all_photos = false;
};
// One clip per planned maneuver; the settings are those of the first clip.
struct Clips {
  present::ExportSettings settings;
  std::vector<present::ManeuverClip> clips;
};
// The dialog was dismissed.
struct Close {};
}  // namespace export_request

using ExportRequest =
    std::variant<export_request::Video, export_request::Photos, export_request::Clips, export_request::Close>;

struct ExportDialogSlot {
  present::ExportDialogState state;
  std::string key;  // the media group's
};

// A request left by a window's pass, for the launch after it.
struct PendingExportRequest {
  ExportRequest request;
  std::string key;
};

}  // namespace tavio
