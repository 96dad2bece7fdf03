#pragma once
// The metrics overlay painted by the GUI: shapes and text go into a pane's draw list, text in
// the shared atlas's fonts, the overlay's own font once the atlas has it.

#include <imgui.h>

#include <string_view>

#include "present/overlay/overlay_painter.h"
#include "tavio/platform/gui_fonts.h"

namespace tavio {

// The overlay's font as the atlas registers it at start-up: rasterised for the overlay's
// 40-point values at scale 2.
platform::MemoryFont overlay_gui_font();

// The GUI renderer blends straight alpha: each channel divided by alpha (rounded, at most
// 255); a transparent colour is 0.
ImU32 straight_alpha(present::PaintColour colour);

class ImGuiOverlayPainter final : public present::OverlayPainter {
 public:
  ImGuiOverlayPainter(ImDrawList& list, const platform::GuiFonts& fonts) : list_(list), fonts_(fonts) {}

  present::FontFamily overlay_family() override;
  float text_width(std::string_view text, const present::OverlayFont& font) const override;
  void fill_rect(float x0, float y0, float x1, float y1, std::uint8_t corner_radius,
                 present::PaintColour colour) override;
  void text(float x, float y, present::TextAnchor anchor, std::string_view text, const present::OverlayFont& font,
            present::PaintColour colour) override;

 private:
  ImFont* font_of(present::FontFamily family, float size) const;

  ImDrawList& list_;
  const platform::GuiFonts& fonts_;
};

}  // namespace tavio
