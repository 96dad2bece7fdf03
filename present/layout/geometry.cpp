/*
 * Computes pane and divider rectangles by walking a layout's split tree, and chooses a tile grid
 * for a pane. walk_areas divides the area at each split and visits the split before its children,
 * child a before child b. pane_rects and divider_rects share that traversal, so both see the same
 * geometry and the same order.
 */
#include "present/layout/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace present {
namespace {

constexpr float kDividerThickness = 6.0f;

std::pair<Rect, Rect> split_area(const LayoutNode::Split& s, Rect r) {
  // V stacks the children: ratio 0.25 of a 400-high area gives `a` the top 100 and `b` the
  // remaining 300 below it.
  if (s.dir == SplitDir::V) {
    const float a_height = s.ratio * r.height;
    return {Rect{r.x, r.y, r.width, a_height}, Rect{r.x, r.y + a_height, r.width, r.height - a_height}};
  }
  const float a_width = s.ratio * r.width;
  return {Rect{r.x, r.y, a_width, r.height}, Rect{r.x + a_width, r.y, r.width - a_width, r.height}};
}

template <class OnLeaf, class OnSplit>
void walk_areas(const LayoutNode& node, Rect area, OnLeaf& on_leaf, OnSplit& on_split) {
  if (const LayoutNode::Split* s = node.split()) {
    on_split(*s, area);
    auto [a, b] = split_area(*s, area);
    walk_areas(*s->a, a, on_leaf, on_split);
    walk_areas(*s->b, b, on_leaf, on_split);
  } else {
    on_leaf(*node.leaf(), area);
  }
}

// floor() of a non-negative quotient as a count: NaN and negatives give 0, huge values saturate.
std::uint64_t floor_to_count(double x) {
  if (!(x > 0.0)) return 0;
  // Values of 2^64 and above cannot convert to uint64_t, so they saturate instead.
  if (x >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(std::floor(x));
}

// `d` must be non-zero. grid_columns_for only passes counts already held to at least 1.
std::uint64_t ceil_div(std::uint64_t n, std::uint64_t d) { return n / d + (n % d != 0 ? 1 : 0); }

}  // namespace

std::vector<PaneRect> pane_rects(const Layout& layout, Rect area) {
  std::vector<PaneRect> out;
  auto on_leaf = [&](const PaneState& pane, Rect r) { out.push_back(PaneRect{pane.id, r}); };
  auto on_split = [](const LayoutNode::Split&, Rect) {};
  walk_areas(layout.root, area, on_leaf, on_split);
  return out;
}

std::vector<DividerRect> divider_rects(const Layout& layout, Rect area) {
  std::vector<DividerRect> out;
  auto on_leaf = [](const PaneState&, Rect) {};
  auto on_split = [&](const LayoutNode::Split& s, Rect r) {
    // The band straddles the boundary by 3 units on each side: an H split at ratio 0.5 over x 0
    // and width 800 gives x 397 and width 6.
    const float half = kDividerThickness / 2.0f;
    if (s.dir == SplitDir::V) {
      out.push_back(DividerRect{s.id, Rect{r.x, r.y + s.ratio * r.height - half, r.width, kDividerThickness}, s.dir,
                                r.height});
    } else {
      out.push_back(DividerRect{s.id, Rect{r.x + s.ratio * r.width - half, r.y, kDividerThickness, r.height}, s.dir,
                                r.width});
    }
  };
  walk_areas(layout.root, area, on_leaf, on_split);
  return out;
}

GridSize grid_columns_for(Rect area, std::uint64_t n, float aspect) {
  if (n == 0) return GridSize{1, 1};
  // A non-positive or NaN area, or an aspect that is not a normal positive number, stacks all n
  // tiles in one column.
  if (!(area.width > 0.0f) || !(area.height > 0.0f) || !(aspect > 0.0f) || !std::isnormal(aspect)) {
    return GridSize{1, n};
  }
  const double w = area.width;
  const double h = area.height;
  const double a = aspect;
  // The width of n equal tiles of that shape that together fill the area.
  const double tile_width = std::sqrt(w * h / static_cast<double>(n) * a) / a;
  // The number of whole tiles of the ideal width that fit across, held to 1..n.
  const std::uint64_t c = std::clamp<std::uint64_t>(floor_to_count(w / tile_width), 1, n);
  const std::uint64_t rows = ceil_div(n, c);
  // Recomputing the columns from the rows drops empty trailing columns: c = 4 for n = 5 gives 2
  // rows, then 3 columns.
  return GridSize{ceil_div(n, rows), rows};
}

}  // namespace present
