/*
 * Builds the confirmation texts for removing media files and for deleting a media group, choosing
 * singular or plural wording by the file count.
 */
#include "tavio/app/commands/media_confirmations.h"

#include <fmt/format.h>

namespace tavio {

std::string remove_media_confirmation(std::size_t files) {
  if (files == 1) {
    return "Remove 1 media file from this document?\n\nThe file itself is not deleted from disk, and Edit ▸ Undo "
           "brings it back.";
  }
  return fmt::format("Remove {} media files from this document?\n\nThe files themselves are not deleted from disk, "
                     "and Edit ▸ Undo brings them back.",
                     files);
}

std::string remove_group_confirmation(std::string_view name, std::size_t files) {
  constexpr std::string_view kWithMedia =
      "No files are deleted from disk, and Edit ▸ Undo brings the group and its media back.";
  // An empty group gets a shorter text without the note about files on disk; one file uses the
  // singular wording.
  if (files == 0) return fmt::format("Delete the empty media group “{}”?\n\nEdit ▸ Undo brings it back.", name);
  if (files == 1) return fmt::format("Delete the media group “{}” and the 1 media file in it?\n\n{}", name, kWithMedia);
  return fmt::format("Delete the media group “{}” and the {} media files in it?\n\n{}", name, files, kWithMedia);
}

}  // namespace tavio
