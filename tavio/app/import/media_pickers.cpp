#include "tavio/app/import/media_pickers.h"

#include <fmt/format.h>

#include "base/utf8.h"
#include "datasource/document/stored_path.h"

namespace tavio {
namespace {

const platform::FileFilter kVideoFiles{"Video files",
                                       {"*.mp4", "*.mov", "*.m4v", "*.avi", "*.mkv", "*.mts", "*.m2ts", "*.mpg",
                                        "*.mpeg", "*.3gp", "*.webm"}};
const platform::FileFilter kAudioFiles{"Audio files",
                                       {"*.wav", "*.m4a", "*.mp3", "*.aac", "*.aif", "*.aiff", "*.caf", "*.flac"}};
const platform::FileFilter kPhotoFiles{"Photos", {"*.jpg", "*.jpeg", "*.png", "*.tif", "*.tiff"}};
const platform::FileFilter kAllFiles{"All files", {"*.*"}};

// Everything the import can place: videos, sound and photos.
platform::FileFilter media_files_filter() {
  platform::FileFilter media{"Media files", {}};
  for (const platform::FileFilter* part : {&kVideoFiles, &kAudioFiles, &kPhotoFiles}) {
    media.patterns.insert(media.patterns.end(), part->patterns.begin(), part->patterns.end());
  }
  return media;
}

}  // namespace

std::vector<std::filesystem::path> pick_media_files(platform::Dialogs& dialogs, const platform::OsWindow* owner) {
  platform::OpenRequest request;
  request.ok_label = "Add";
  request.filters = {media_files_filter(), kAllFiles};
  request.multiple = true;
  request.owner = owner;
  return dialogs.pick_open(request);
}

std::optional<std::filesystem::path> pick_folder(platform::Dialogs& dialogs, const platform::OsWindow* owner) {
  platform::OpenRequest request;
  request.folders = true;
  request.owner = owner;
  std::vector<std::filesystem::path> picked = dialogs.pick_open(request);
  if (picked.empty()) return std::nullopt;
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(picked.front(), ec);
  return ec ? picked.front() : absolute;
}

std::vector<std::filesystem::path> pick_replacement_file(platform::Dialogs& dialogs, const platform::OsWindow* owner,
                                                         const std::string& missing_path, bool audio) {
  const std::string name = datasource::stored_file_name(missing_path).value_or(missing_path);
  platform::OpenRequest request;
  request.title = fmt::format("Locate the missing {} file \u201c{}\u201d", audio ? "audio" : "video",
                              base::utf8_lossy(name));
  request.ok_label = "Locate";
  request.filters = {audio ? kAudioFiles : kVideoFiles};
  request.multiple = true;
  request.owner = owner;
  return dialogs.pick_open(request);
}

}  // namespace tavio
