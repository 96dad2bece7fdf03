#pragma once
// Saving the open document as a .tvd3 file, in place or where the save dialog says, and
// bringing the application up to date afterwards: the saved mark, the document's path, the
// recent list, the titles and the folder watch, so that the save itself is not taken for a
// change made by another program.

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "tavio/app/core/document_watch.h"
#include "tavio/app/core/save_permissions.h"
#include "tavio/app/core/file_stamp.h"

namespace tavio {

class App;

// Writes the open document: in place when `save_as` is false and that is allowed, else through
// the save dialog. True when the document was written; a cancelled dialog, a refusal or a
// failure (each with its box) give false and leave the document and its file as they were.
bool save_document(App& app, bool save_as);

// The file-system time of a save in seconds since 1970 (0 for an earlier time).
double save_time_of(const std::timespec& now);

// The saving computer's name: COMPUTERNAME when set, not empty and valid text, else none.
std::optional<std::string> saving_computer_name();

// After a successful save to `target`: the watch follows the written file, whose stamp
// (taken just before it replaced the target) is `written`, so that the save asks nothing.
// `fresh` is a watch of the target's folder started after the write, none when the folder
// cannot be watched.
void follow_saved_document(App& app, const std::filesystem::path& target, const std::optional<FileStamp>& written,
                           std::optional<DocumentWatch> fresh);

}  // namespace tavio
