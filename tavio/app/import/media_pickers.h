#pragma once
// The file pickers of adding and relinking media, over the application's dialogs.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tavio/platform/dialogs.h"

namespace tavio {

// Several existing files, "Add" as OK button where the desktop's dialog takes a label (zenity's
// file chooser keeps its own); empty when cancelled.
std::vector<std::filesystem::path> pick_media_files(platform::Dialogs& dialogs, const platform::OsWindow* owner);

// One existing folder; none when cancelled.
std::optional<std::filesystem::path> pick_folder(platform::Dialogs& dialogs, const platform::OsWindow* owner);

// Files or folders for a missing media file, "Locate" as OK button where the desktop's dialog
// takes a label, offering the video or the audio files by `audio`; empty when cancelled.
std::vector<std::filesystem::path> pick_replacement_file(platform::Dialogs& dialogs, const platform::OsWindow* owner,
                                                         const std::string& missing_path, bool audio);

}  // namespace tavio
