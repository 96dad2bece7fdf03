/*
 * Adapts the overlay's abstract painter to a GUI draw list. Colours arrive premultiplied and are
 * turned into straight alpha before drawing. Fonts come from the shared atlas, with monospace
 * standing in while the overlay's own font is absent.
 */
#include "tavio/app/panes/media/imgui_overlay_painter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "present/overlay/metrics_overlay.h"
#include "present/overlay/overlay_font.h"

namespace tavio {
namespace {

// The overlay font is rasterised at kOverlayValueSize times this.
constexpr float kOverlayRasterScale = 2.0f;

}  // namespace

platform::MemoryFont overlay_gui_font() {
  return {present::overlay_font_data(), present::kOverlayValueSize * kOverlayRasterScale};
}

ImU32 straight_alpha(present::PaintColour c) {
  // This early return also keeps the division below from dividing by zero.
  if (c.a == 0) return 0;
  const auto unmultiply = [&](std::uint8_t v) {
    // For example, r = 64 with a = 128 gives 127.5, which rounds to 128. r = 200 with a = 100
    // would give 510 and is clamped to 255.
    return static_cast<unsigned>(std::min(255.0f, std::round(static_cast<float>(v) * 255.0f / c.a)));
  };
  return IM_COL32(unmultiply(c.r), unmultiply(c.g), unmultiply(c.b), c.a);
}

present::FontFamily ImGuiOverlayPainter::overlay_family() {
  // Overlay is reported only once the atlas holds the overlay font, so callers measure in the
  // family that will actually draw.
  return fonts_.overlay_font() != nullptr ? present::FontFamily::Overlay : present::FontFamily::Monospace;
}

ImFont* ImGuiOverlayPainter::font_of(present::FontFamily family, float size) const {
  switch (family) {
    case present::FontFamily::Overlay:
      if (ImFont* overlay = fonts_.overlay_font()) return overlay;
      return fonts_.font(platform::FontStyle::Monospace, size);
    case present::FontFamily::Monospace: return fonts_.font(platform::FontStyle::Monospace, size);
    // Proportional, and any value outside the enum, falls through to the proportional font.
    case present::FontFamily::Proportional: break;
  }
  return fonts_.font(platform::FontStyle::Proportional, size);
}

float ImGuiOverlayPainter::text_width(std::string_view text, const present::OverlayFont& font) const {
  ImFont* f = font_of(font.family, font.size);
  if (f == nullptr || text.empty()) return 0.0f;
  // FLT_MAX width and zero wrap width measure the text as a single unwrapped line.
  return f->CalcTextSizeA(font.size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

void ImGuiOverlayPainter::fill_rect(float x0, float y0, float x1, float y1, std::uint8_t corner_radius,
                                    present::PaintColour colour) {
  const ImU32 c = straight_alpha(colour);
  // A fully transparent fill adds nothing to the draw list.
  if (c == 0) return;
  list_.AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), c, static_cast<float>(corner_radius));
}

void ImGuiOverlayPainter::text(float x, float y, present::TextAnchor anchor, std::string_view text,
                               const present::OverlayFont& font, present::PaintColour colour) {
  const ImU32 c = straight_alpha(colour);
  ImFont* f = font_of(font.family, font.size);
  if (c == 0 || f == nullptr || text.empty()) return;
  const char* begin = text.data();
  const char* end = begin + text.size();
  // With LeftCentre, y is the text's vertical middle, so it moves up by half the text height. Any
  // other anchor takes y as the top.
  if (anchor == present::TextAnchor::LeftCentre) y -= f->CalcTextSizeA(font.size, FLT_MAX, 0.0f, begin, end).y / 2.0f;
  list_.AddText(f, font.size, ImVec2(x, y), c, begin, end);
}

}  // namespace tavio
