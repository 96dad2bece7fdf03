/*
 * Builds the file-type filters the pickers offer and runs the open and save dialogs with them.
 * Each filter is a function-local static, made once on its first call and handed out by reference
 * afterwards. The media filter is joined from the video, audio and image filters. The open picker
 * returns one document file, and the save picker offers exactly one file type, chosen by SaveKind.
 */
#include "tavio/app/commands/file_pickers.h"

#include <vector>

namespace tavio {
namespace {

// Concatenates the parts' patterns in the order given and keeps duplicates, so the media filter
// lists videos, then sound, then pictures.
platform::FileFilter joined(std::string name, const std::vector<const platform::FileFilter*>& parts) {
  platform::FileFilter filter{std::move(name), {}};
  for (const platform::FileFilter* part : parts) {
    filter.patterns.insert(filter.patterns.end(), part->patterns.begin(), part->patterns.end());
  }
  return filter;
}

// The pictures the media import can place, photographs in camera formats included.
const platform::FileFilter& image_files_filter() {
  static const platform::FileFilter filter{
      "Images",
      {"*.jpg", "*.jpeg", "*.png", "*.tif", "*.tiff", "*.heic", "*.heif", "*.gif", "*.bmp", "*.cr2", "*.cr3",
       "*.crw", "*.nef", "*.nrw", "*.arw", "*.srf", "*.sr2", "*.dng", "*.orf", "*.rw2", "*.raf", "*.pef", "*.srw",
       "*.x3f", "*.3fr", "*.iiq", "*.rwl", "*.dcr", "*.kdc", "*.mrw", "*.erf"}};
  return filter;
}

struct SaveType {
  const char* filter_name;
  const char* extension;
};

// Maps each kind to its filter label and extension. Document, and any value outside the three
// cases, falls through to the document type.
SaveType save_type(SaveKind kind) {
  switch (kind) {
    case SaveKind::Video:
      return {"MPEG-4 video (*.mp4)", "mp4"};
    case SaveKind::Image:
      return {"JPEG image (*.jpg)", "jpg"};
    case SaveKind::Document:
      break;
  }
  return {"Orvan Tavio document (*.tvd3)", "tvd3"};
}

}  // namespace

const platform::FileFilter& document_files_filter() {
  static const platform::FileFilter filter{"Orvan documents (*.tvd3, *.tvd2)", {"*.tvd3", "*.tvd2"}};
  return filter;
}

const platform::FileFilter& video_files_filter() {
  static const platform::FileFilter filter{
      "Video files",
      {"*.mp4", "*.mov", "*.m4v", "*.avi", "*.mkv", "*.mts", "*.m2ts", "*.mpg", "*.mpeg", "*.3gp", "*.webm"}};
  return filter;
}

const platform::FileFilter& audio_files_filter() {
  static const platform::FileFilter filter{"Audio files",
                                           {"*.wav", "*.m4a", "*.mp3", "*.aac", "*.aif", "*.aiff", "*.caf", "*.flac"}};
  return filter;
}

const platform::FileFilter& media_files_filter() {
  static const platform::FileFilter filter =
      joined("Media files", {&video_files_filter(), &audio_files_filter(), &image_files_filter()});
  return filter;
}

const platform::FileFilter& all_files_filter() {
  static const platform::FileFilter filter{"All files", {"*.*"}};
  return filter;
}

std::optional<std::filesystem::path> pick_document_to_open(platform::Dialogs& dialogs,
                                                           const platform::OsWindow* owner) {
  platform::OpenRequest request;
  request.filters = {document_files_filter()};
  request.owner = owner;
  std::vector<std::filesystem::path> picked = dialogs.pick_open(request);
  // A cancelled dialog returns no paths; when there are several, only the first is taken.
  if (picked.empty()) return std::nullopt;
  return std::move(picked.front());
}

std::optional<std::filesystem::path> pick_save_path(platform::Dialogs& dialogs, const platform::OsWindow* owner,
                                                    const std::string& suggested_name, SaveKind kind,
                                                    const std::filesystem::path& folder) {
  const SaveType type = save_type(kind);
  platform::SaveRequest request;
  request.suggested_name = suggested_name;
  request.folder = folder;
  // The single pattern is built from the extension, so Video gives "*.mp4", with "mp4" as the
  // default extension for a name typed without one.
  request.filter = {type.filter_name, {std::string("*.") + type.extension}};
  request.default_extension = type.extension;
  request.owner = owner;
  return dialogs.pick_save(request);
}

}  // namespace tavio
