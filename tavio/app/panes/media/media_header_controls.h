#pragma once
// The media pane's own controls in its header strip: the time-offset toggle "↔", the files
// button and the "⬇" export control with its menu. Each appends at most one action to the
// header's list per click.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "present/media_pane/header_state.h"
#include "tavio/app/core/action.h"
#include "tavio/platform/gui_fonts.h"

namespace tavio {

// Shown selected while the window's offset adjuster is open for this group; disabled (and
// silent) for a group without files. Reported under the pane's title as well, so that a test
// finds one pane's among several.
void time_offset_toggle(const platform::GuiFonts& fonts, PaneId pane, const std::string& title, bool open,
                        bool enabled, std::vector<Action>& actions);
// The width the toggle takes in the header.
float time_offset_toggle_width(const platform::GuiFonts& fonts);
// The toggle as an item of the "…" menu of a header too narrow to show it, ticked while the
// adjuster is open; call inside the open popup.
void time_offset_menu_item(PaneId pane, bool open, bool enabled, std::vector<Action>& actions);

// A 13 × 11 point icon that opens the media window on the group; its id is combined with the
// pane's, so several media panes never share it.
inline constexpr float kMediaFilesIconWidth = 13.0f;
inline constexpr float kMediaFilesIconHeight = 11.0f;
void media_files_button(PaneId pane, const std::string& key, std::vector<Action>& actions);

// "⬇": a menu of the group's exports when it has photos or the document records maneuvers,
// else a plain button exporting the video.
void media_export_control(const platform::GuiFonts& fonts, const present::HeaderExportState& state,
                          const std::string& key, std::vector<Action>& actions);

// The width "⬇" takes in the header.
float media_export_control_width(const platform::GuiFonts& fonts);

// The menu's body inside an open popup: one item per entry, each appending its action.
void media_pane_export_menu(const present::HeaderExportState& state, const std::string& key,
                            std::vector<Action>& actions);

// The files button and the export control as items of the "…" menu of a header too narrow to
// show them: "Media…", then the exports; call inside the open popup, whose look they share.
void media_controls_menu_items(const std::string& key, const std::optional<present::HeaderExportState>& export_state,
                               std::vector<Action>& actions);

}  // namespace tavio
