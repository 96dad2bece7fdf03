#pragma once
// Where panes and dividers lie inside a window area, and how tiles are gridded in a pane. The
// caller chooses the unit (pixels or points).

#include <cstdint>
#include <vector>

#include "present/layout/layout.h"

namespace present {

struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  bool operator==(const Rect&) const = default;
};

struct PaneRect {
  std::uint64_t pane = 0;
  Rect rect;

  bool operator==(const PaneRect&) const = default;
};

// One per split: a 6-unit band centred on the boundary between the children.
struct DividerRect {
  std::uint64_t split = 0;
  Rect rect;
  SplitDir dir = SplitDir::H;
  float extent = 0.0f;  // the split's full width (H) or height (V): a dragged position over it is a ratio

  bool operator==(const DividerRect&) const = default;
};

struct GridSize {
  std::uint64_t columns = 1;
  std::uint64_t rows = 1;

  bool operator==(const GridSize&) const = default;
};

// Every pane's rectangle, in tree order; children share their split's area with no gap.
std::vector<PaneRect> pane_rects(const Layout& layout, Rect area);
// Every split's divider, each split before the splits inside its children.
std::vector<DividerRect> divider_rects(const Layout& layout, Rect area);
// The columns and rows for n tiles of shape `aspect` (height / width) that fill the area best,
// without empty trailing columns.
GridSize grid_columns_for(Rect area, std::uint64_t n, float aspect);

}  // namespace present
