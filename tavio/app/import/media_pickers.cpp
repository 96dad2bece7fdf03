/*
 * Builds the platform open requests for adding media files, picking a folder and locating a
 * missing file, and hands each one to the application's Dialogs.
 */
#include "tavio/app/import/media_pickers.h"

#include <fmt/format.h>

#include "base/utf8.h"
#include "datasource/document/stored_path.h"
#include "tavio/app/commands/file_pickers.h"

namespace tavio {

std::vector<std::filesystem::path> pick_media_files(platform::Dialogs& dialogs, const platform::OsWindow* owner) {
  platform::OpenRequest request;
  request.ok_label = "Add";
  request.filters = {media_files_filter(), all_files_filter()};
  request.multiple = true;
  request.owner = owner;
  return dialogs.pick_open(request);
}

std::optional<std::filesystem::path> pick_folder(platform::Dialogs& dialogs, const platform::OsWindow* owner) {
  platform::OpenRequest request;
  request.folders = true;
  request.owner = owner;
  // Only the first picked path is used, and a cancelled dialog gives none.
  std::vector<std::filesystem::path> picked = dialogs.pick_open(request);
  if (picked.empty()) return std::nullopt;
  std::error_code ec;
  // The folder is made absolute; if that fails, the path is kept as the dialog returned it.
  std::filesystem::path absolute = std::filesystem::absolute(picked.front(), ec);
  return ec ? picked.front() : absolute;
}

std::vector<std::filesystem::path> pick_replacement_file(platform::Dialogs& dialogs, const platform::OsWindow* owner,
                                                         const std::string& missing_path, bool audio) {
  // The title names just the stored file name, or the whole stored path when no name can be read
  // from it.
  const std::string name = datasource::stored_file_name(missing_path).value_or(missing_path);
  platform::OpenRequest request;
  request.title = fmt::format("Locate the missing {} file \u201c{}\u201d", audio ? "audio" : "video",
                              base::utf8_lossy(name));
  request.ok_label = "Locate";
  request.filters = {audio ? audio_files_filter() : video_files_filter()};
  request.multiple = true;
  request.owner = owner;
  return dialogs.pick_open(request);
}

}  // namespace tavio
