#pragma once
// The file pickers of the document commands over the application's dialogs, and the file
// types every picker offers.

#include <filesystem>
#include <optional>
#include <string>

#include "tavio/platform/dialogs.h"

namespace tavio {

// The file types the pickers offer, by name and patterns.
const platform::FileFilter& document_files_filter();  // "*.tvd3" and "*.tvd2"
const platform::FileFilter& video_files_filter();
const platform::FileFilter& audio_files_filter();
const platform::FileFilter& media_files_filter();  // videos, sound and pictures
const platform::FileFilter& all_files_filter();

// What a save dialog saves: its one file type and the extension a bare name gets.
enum class SaveKind { Video = 0, Image = 1, Document = 2 };

// One existing document file; none when cancelled.
std::optional<std::filesystem::path> pick_document_to_open(platform::Dialogs& dialogs, const platform::OsWindow* owner);

// Where to save, offering `suggested_name` in `folder` (empty: where the dialog itself chooses)
// and the kind's file type (the dialog asks before replacing a file); none when cancelled.
std::optional<std::filesystem::path> pick_save_path(platform::Dialogs& dialogs, const platform::OsWindow* owner,
                                                    const std::string& suggested_name, SaveKind kind,
                                                    const std::filesystem::path& folder = {});

}  // namespace tavio
