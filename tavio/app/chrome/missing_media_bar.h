#pragma once
// What a document window shows while media files are missing or the document is still being
// read: the bar with "Locate…" at the top, the placeholder of the timeline area, and the block
// an empty pane area centres.

#include <string>
#include <string_view>
#include <vector>

#include "tavio/app/widgets/gui_text.h"
#include "tavio/app/chrome/window_pass_inputs.h"

namespace tavio {

inline constexpr ImU32 kMissingMediaColour = IM_COL32(230, 170, 60, 255);

// "⚠ N media file(s) missing", hovering lists every path; "Locate…" relinks the first file.
std::string missing_media_label(std::size_t count);
std::string missing_media_paths(const std::vector<MissingMediaEntry>& missing);
void missing_media_bar(const std::vector<MissingMediaEntry>& missing, std::vector<Action>& actions);

inline constexpr float kTimelineLoadingHeight = 64.0f;

// A 64-point dark band across the available width reading "Reading the timeline…".
void timeline_loading_text(const GuiText& text);

// The caller's message 30 % down the available height and, when files are missing, the button
// "Locate missing media…".
void locate_missing_media_block(const GuiText& text, std::string_view message,
                                const std::vector<MissingMediaEntry>& missing, std::vector<Action>& actions);

}  // namespace tavio
