/*
 * Builds the wording of the media window's group header and menus with fmt. The switcher line
 * joins a group label to the shared file count text. The move and remove titles name a count only
 * when it is above one. The speaker hover puts the current state before a fixed note.
 */
#include "present/media_window/media_group_texts.h"

#include <fmt/format.h>

#include "present/media_window/media_window_texts.h"

namespace present {

std::string group_switcher_line(std::string_view label, std::size_t file_count) {
  return fmt::format("{}  —  {}", label, file_count_label(file_count));
}

std::string_view no_group_shown_text(bool document_open) {
  return document_open ? "No media groups" : "No document open";
}

std::string move_files_title(std::size_t selected) {
  // Zero and one selected files both take the plain title; two gives "Move 2 Files to Group".
  if (selected <= 1) return "Move to Group";
  return fmt::format("Move {} Files to Group", selected);
}

std::string remove_files_title(std::size_t selected) {
  if (selected <= 1) return "Remove from Document";
  return fmt::format("Remove {} Files from Document", selected);
}

std::string group_audible_hover(bool audible) {
  return fmt::format("{}\nA playback setting. It is not saved in the document.",
                     audible ? "Audible — click to mute this media group"
                             : "Muted — click to make this media group audible");
}

}  // namespace present
