#pragma once
// The hover text of every window kind's controls: a tooltip while the last item is hovered.

#include <imgui.h>

#include <string_view>

namespace tavio {

// Shows `text` as a tooltip while the last item is hovered (`flags` as the toolkit's hover
// test takes them: ImGuiHoveredFlags_AllowWhenDisabled for a control drawn disabled); true
// when shown.
bool hover_text(std::string_view text, ImGuiHoveredFlags flags = 0);

}  // namespace tavio
