/*
 * Recognises a string that is exactly one of two four-byte UTF-8 symbols and draws that symbol
 * with ImGui draw-list primitives instead of a font glyph. vector_icon_of decodes the bytes and
 * filters them through is_vector_icon. draw_vector_icon scales a shape laid out in unit
 * coordinates to a square, and vector_icon_button places a square button and draws the icon over
 * it.
 */
#include "tavio/platform/vector_icons.h"

#include <algorithm>

namespace tavio::platform {

bool is_vector_icon(char32_t codepoint) { return codepoint == kWastebasket || codepoint == kOverlapWindows; }

std::optional<char32_t> vector_icon_of(std::string_view text) {
  // Four-byte UTF-8: 11110xxx 10xxxxxx 10xxxxxx 10xxxxxx.
  if (text.size() != 4) return std::nullopt;
  const auto b = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  // Each byte's marker bits are checked before decoding; e.g. F0 9F 97 91 decodes to 0x1F5D1, the
  // wastebasket.
  if ((b(0) & 0xF8) != 0xF0 || (b(1) & 0xC0) != 0x80 || (b(2) & 0xC0) != 0x80 || (b(3) & 0xC0) != 0x80) {
    return std::nullopt;
  }
  const char32_t codepoint = (char32_t{b(0) & 0x07u} << 18) | (char32_t{b(1) & 0x3Fu} << 12) |
                             (char32_t{b(2) & 0x3Fu} << 6) | char32_t{b(3) & 0x3Fu};
  if (!is_vector_icon(codepoint)) return std::nullopt;
  return codepoint;
}

bool draw_vector_icon(ImDrawList& list, char32_t codepoint, ImVec2 min, float size, ImU32 colour) {
  const float s = size;
  // The stroke is 9% of the side but never under one point, e.g. 1.8 for a 20-point square.
  const float stroke = std::max(1.0f, s * 0.09f);
  // Maps fractions of the square to GUI coordinates.
  auto at = [&](float fx, float fy) { return ImVec2(min.x + fx * s, min.y + fy * s); };
  switch (codepoint) {
    case kWastebasket:
      // Handle, lid, then a tapering can with three ribs.
      list.AddRect(at(0.38f, 0.08f), at(0.62f, 0.2f), colour, 0.0f, 0, stroke);
      list.AddLine(at(0.14f, 0.22f), at(0.86f, 0.22f), colour, stroke);
      list.AddQuad(at(0.22f, 0.3f), at(0.78f, 0.3f), at(0.72f, 0.92f), at(0.28f, 0.92f), colour, stroke);
      for (float x : {0.38f, 0.5f, 0.62f}) list.AddLine(at(x, 0.4f), at(x, 0.82f), colour, stroke * 0.8f);
      return true;
    case kOverlapWindows:
      // Two overlapping windows, each with a title bar.
      list.AddRect(at(0.3f, 0.12f), at(0.9f, 0.62f), colour, 0.0f, 0, stroke);
      list.AddLine(at(0.3f, 0.24f), at(0.9f, 0.24f), colour, stroke);
      // The front window is filled with the window background first, so the back window's lines do
      // not show through it.
      list.AddRectFilled(at(0.1f, 0.38f), at(0.7f, 0.88f), ImGui::GetColorU32(ImGuiCol_WindowBg));
      list.AddRect(at(0.1f, 0.38f), at(0.7f, 0.88f), colour, 0.0f, 0, stroke);
      list.AddLine(at(0.1f, 0.5f), at(0.7f, 0.5f), colour, stroke);
      return true;
    default: return false;
  }
}

bool vector_icon_button(const char* id, char32_t codepoint) {
  const float side = ImGui::GetFrameHeight();
  const bool clicked = ImGui::Button(id, ImVec2(side, side));
  const ImVec2 min = ImGui::GetItemRectMin();
  // A 15% margin on each side, e.g. a 20-point frame gives a 14-point icon placed 3 points in.
  const float inset = side * 0.15f;
  // Drawn after the button so it sits above the button's background; the result is ignored, so a
  // code point with no shape leaves the button blank.
  draw_vector_icon(*ImGui::GetWindowDrawList(), codepoint, ImVec2(min.x + inset, min.y + inset), side - 2 * inset,
                   ImGui::GetColorU32(ImGuiCol_Text));
  return clicked;
}

}  // namespace tavio::platform
