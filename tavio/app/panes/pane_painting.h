#pragma once
// Painting helpers shared by the panes that draw grids of cells with text: a font face of the
// atlas at any size, centred texts and the cells' separators.

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "present/boat_colours.h"
#include "present/label_fit.h"
#include "present/layout/geometry.h"
#include "tavio/platform/gui_fonts.h"

namespace tavio {

inline ImU32 rgb_colour(present::Rgb rgb, int alpha = 255) {
  return IM_COL32(present::red_of(rgb), present::green_of(rgb), present::blue_of(rgb), alpha);
}

// One face of the atlas at any size: the nearest loaded size scaled.
class FaceMeasure final : public present::TextMeasurer {
 public:
  FaceMeasure(const platform::GuiFonts& fonts, platform::FontStyle style) : fonts_(fonts), style_(style) {}
  float text_width(std::string_view text, float size) const override { return measure(text, size).x; }
  ImVec2 measure(std::string_view text, float size) const;
  ImFont* font(float size) const { return fonts_.font(style_, size); }
  // `text` with its top-left corner at `at`.
  void draw(ImDrawList* list, std::string_view text, float size, ImVec2 at, ImU32 colour) const;
  // `text` starting at x, its middle at y.
  void draw_left_centred(ImDrawList* list, std::string_view text, float size, float x, float y, ImU32 colour) const;
  // `text` with its middle at `centre`.
  void draw_centred(ImDrawList* list, std::string_view text, float size, ImVec2 centre, ImU32 colour) const;

 private:
  const platform::GuiFonts& fonts_;
  platform::FontStyle style_;
};

// Cell `index` of a grid filled column by column: a 1-point line along its top edge unless it
// is the first of its column, along its left edge unless it is in the first column.
void draw_cell_separators(ImDrawList* list, std::size_t index, std::uint64_t rows, present::Rect cell);

// Cell `index` of a grid of `columns` × `rows` cells over `area`, filled column by column.
present::Rect grid_cell(present::Rect area, std::uint64_t columns, std::uint64_t rows, std::size_t index);

}  // namespace tavio
