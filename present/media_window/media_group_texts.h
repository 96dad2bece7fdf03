#pragma once
// The wording of the media window's group header and its menus: switcher lines, the move and
// remove entries of the files' menu and the speaker's hover.

#include <cstddef>
#include <string>
#include <string_view>

namespace present {

inline constexpr std::string_view kSwitcherHover = "Which media group this window is showing";
inline constexpr std::string_view kNewGroupHover = "Add a new, empty media group to this document";
inline constexpr std::string_view kGroupMenuHover = "Rename or delete this media group";

// "{label}  —  {n files}".
std::string group_switcher_line(std::string_view label, std::size_t file_count);

// The switcher's text without a shown group.
std::string_view no_group_shown_text(bool document_open);

// "Move to Group" / "Move {n} Files to Group"; "Remove from Document" / "Remove {n} Files from Document".
std::string move_files_title(std::size_t selected);
std::string remove_files_title(std::size_t selected);

// The speaker's hover, saying the setting is the player's and not the document's.
std::string group_audible_hover(bool audible);

}  // namespace present
