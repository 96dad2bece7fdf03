/*
 * Implements FaceMeasure's measuring and drawing of text in one face at a given size, plus the
 * grid helpers. Both grid helpers number cells column by column: index / rows gives the column and
 * index % rows the row.
 */
#include "tavio/app/panes/pane_painting.h"

#include <cfloat>

namespace tavio {
namespace {

constexpr ImU32 kSeparator = IM_COL32(40, 40, 40, 255);

}  // namespace

ImVec2 FaceMeasure::measure(std::string_view text, float size) const {
  // A wrap width of 0 means no wrapping, and a FLT_MAX limit means no clipping, so the result is
  // the text's full extent.
  return font(size)->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
}

void FaceMeasure::draw(ImDrawList* list, std::string_view text, float size, ImVec2 at, ImU32 colour) const {
  list->AddText(font(size), size, at, colour, text.data(), text.data() + text.size());
}

void FaceMeasure::draw_left_centred(ImDrawList* list, std::string_view text, float size, float x, float y,
                                    ImU32 colour) const {
  // Shifts up by half the text's height so y falls on its middle.
  draw(list, text, size, ImVec2(x, y - measure(text, size).y * 0.5f), colour);
}

void FaceMeasure::draw_centred(ImDrawList* list, std::string_view text, float size, ImVec2 centre, ImU32 colour) const {
  const ImVec2 extent = measure(text, size);
  draw(list, text, size, ImVec2(centre.x - extent.x * 0.5f, centre.y - extent.y * 0.5f), colour);
}

// For example, with rows 3, index 4 is row 1 of column 1, so it gets both lines. Index 3 starts
// column 1 and gets only the left line.
void draw_cell_separators(ImDrawList* list, std::size_t index, std::uint64_t rows, present::Rect cell) {
  // The toolkit strokes half a point in: the 1-point line covers the edge's pixel row or column.
  if (index % rows != 0) list->AddLine(ImVec2(cell.x, cell.y), ImVec2(cell.x + cell.width, cell.y), kSeparator);
  if (index >= rows) list->AddLine(ImVec2(cell.x, cell.y), ImVec2(cell.x, cell.y + cell.height), kSeparator);
}

// For example, over a 300 × 90 area with 3 columns and 3 rows, index 4 is at (x + 100, y + 30),
// 100 wide and 30 high.
present::Rect grid_cell(present::Rect area, std::uint64_t columns, std::uint64_t rows, std::size_t index) {
  const float width = area.width / static_cast<float>(columns);
  const float height = area.height / static_cast<float>(rows);
  return present::Rect{area.x + static_cast<float>(index / rows) * width,
                       area.y + static_cast<float>(index % rows) * height, width, height};
}

}  // namespace tavio
