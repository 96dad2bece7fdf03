#pragma once
// Symbols above U+FFFF that the program's texts use. The GUI toolkit keeps glyphs in 16-bit
// tables, so these are drawn as shapes instead of font glyphs.

#include <imgui.h>

#include <optional>
#include <string_view>

namespace tavio::platform {

inline constexpr char32_t kWastebasket = 0x1F5D1;      // 🗑
inline constexpr char32_t kOverlapWindows = 0x1F5D7;   // 🗗

bool is_vector_icon(char32_t codepoint);

// The icon when `text` is exactly one such symbol in UTF-8.
std::optional<char32_t> vector_icon_of(std::string_view text);

// Draws the icon into the square at `min` with side `size` (GUI points); false for a code
// point that has no vector form (nothing is drawn).
bool draw_vector_icon(ImDrawList& list, char32_t codepoint, ImVec2 min, float size, ImU32 colour);

// A square button the height of a framed line showing the icon; `id` is the button's
// hidden identifier ("##bin"). True when clicked.
bool vector_icon_button(const char* id, char32_t codepoint);

}  // namespace tavio::platform
