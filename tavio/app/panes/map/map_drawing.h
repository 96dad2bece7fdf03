#pragma once
// Drawing pieces of the map pane over the toolkit's draw list: kept ribbons (in pieces that fit
// 16-bit indices), dashed and plain polylines, boat markers and the legend painter.

#include <imgui.h>

#include <span>

#include "present/map/kept_ribbon.h"
#include "present/map/playhead_vertex.h"
#include "present/map/track_legend.h"
#include "tavio/app/panes/media/imgui_overlay_painter.h"

namespace tavio {

// Adds a kept ribbon placed under this frame's view. The ribbon's colours are premultiplied
// with transparent outer edges; the toolkit blends straight alpha, so each outer vertex takes
// its inner neighbour's colour at alpha 0. With a splice, the stretch it replaces is left out.
void add_kept_ribbon(ImDrawList& list, const present::KeptRibbon& kept, const present::RibbonPlacement& placement,
                     const present::PlayheadSplice* splice = nullptr);
// Adds the splice at the playhead, placed as its kept ribbon is.
void add_ribbon_splice(ImDrawList& list, const present::PlayheadSplice& splice, const present::RibbonPlacement& placement);

void add_polyline(ImDrawList& list, std::span<const present::ScreenPoint> points, ImU32 colour, float width);

// The legend's painter: the overlay's painter with filled convex polygons.
class ImGuiLegendPainter final : public present::LegendPainter {
 public:
  ImGuiLegendPainter(ImDrawList& list, const platform::GuiFonts& fonts) : list_(list), inner_(list, fonts) {}

  present::FontFamily overlay_family() override { return inner_.overlay_family(); }
  float text_width(std::string_view text, const present::OverlayFont& font) const override {
    return inner_.text_width(text, font);
  }
  void fill_rect(float x0, float y0, float x1, float y1, std::uint8_t radius, present::PaintColour colour) override {
    inner_.fill_rect(x0, y0, x1, y1, radius, colour);
  }
  void text(float x, float y, present::TextAnchor anchor, std::string_view text, const present::OverlayFont& font,
            present::PaintColour colour) override {
    inner_.text(x, y, anchor, text, font, colour);
  }
  void fill_convex(std::span<const present::ScreenPoint> points, present::PaintColour colour) override;

 private:
  ImDrawList& list_;
  ImGuiOverlayPainter inner_;
};

}  // namespace tavio
