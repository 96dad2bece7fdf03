/*
 * Checks the geometry derived from a layout tree. pane_rects gives each leaf's rectangle inside an
 * area, divider_rects gives a grab band for each split, and grid_columns_for picks a
 * columns-by-rows grid for n tiles of a given aspect. Trees come from the shared builders, so ids
 * and ratios are fixed literals and every expected rectangle can be worked out by hand.
 */
#include "present/layout/geometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "present/tests/layout_test_support.h"

namespace present {
namespace {

using namespace testing_support;

TEST(PaneRects, SinglePaneFillsTheArea) {
  EXPECT_EQ(pane_rects(Layout{}, Rect{10, 20, 800, 600}), (std::vector<PaneRect>{{0, {10, 20, 800, 600}}}));
  EXPECT_TRUE(divider_rects(Layout{}, Rect{10, 20, 800, 600}).empty());
}

TEST(PaneRects, SplitsShareTheirAreaByRatio) {
  // An H split at ratio 0.25 divides the width: 800 * 0.25 = 200 goes to pane 0, and pane 2 gets
  // the remaining 600 from x 200.
  Layout h = layout_of(split(1, SplitDir::H, 0.25f, pane(0), pane(2)), 3);
  EXPECT_EQ(pane_rects(h, Rect{0, 0, 800, 400}),
            (std::vector<PaneRect>{{0, {0, 0, 200, 400}}, {2, {200, 0, 600, 400}}}));

  // The outer V split at 0.5 gives the top 150 of the 300 height to split 3 and the bottom 150 to
  // pane 2. Split 3 then gives 0.25 * 400 = 100 of the width to pane 0 and 300 to pane 4, all
  // offset by the area origin 100,50.
  Layout nested = layout_of(
      split(1, SplitDir::V, 0.5f, split(3, SplitDir::H, 0.25f, pane(0), pane(4)), pane(2)), 5);
  EXPECT_EQ(pane_rects(nested, Rect{100, 50, 400, 300}),
            (std::vector<PaneRect>{{0, {100, 50, 100, 150}}, {4, {200, 50, 300, 150}}, {2, {100, 200, 400, 150}}}));
}

TEST(DividerRects, CentredSixUnitBandsWithTheSplitsExtent) {
  Layout v = layout_of(split(1, SplitDir::V, 0.5f, pane(0), pane(2)), 3);
  // A V split at 0.5 of height 300 puts its line at y 150. The 6-unit band centred on it runs from
  // 147 and spans the full width 400. The last field is the split's extent along its direction,
  // here the height 300.
  EXPECT_EQ(divider_rects(v, Rect{0, 0, 400, 300}),
            (std::vector<DividerRect>{{1, {0, 147, 400, 6}, SplitDir::V, 300}}));

  // Each split comes before the splits inside its children, `a` before `b`.
  Layout nested = layout_of(split(1, SplitDir::H, 0.25f, split(3, SplitDir::V, 0.5f, pane(0), pane(4)),
                                  split(5, SplitDir::V, 0.75f, pane(2), pane(6))),
                            7);
  // Split 1 at 0.25 of 800 centres its band on x 200, so the band starts at 197. Split 3 lives in
  // the left child, which is 200 wide, so its band is 200 wide at y 197. Split 5 at 0.75 of 400
  // centres on y 300, so its band starts at 297 from x 200.
  EXPECT_EQ(divider_rects(nested, Rect{0, 0, 800, 400}),
            (std::vector<DividerRect>{{1, {197, 0, 6, 400}, SplitDir::H, 800},
                                      {3, {0, 197, 200, 6}, SplitDir::V, 400},
                                      {5, {200, 297, 600, 6}, SplitDir::V, 400}}));
}

struct GridCase {
  std::string name;
  Rect area;
  std::uint64_t n;
  float aspect;
  GridSize want;
};

TEST(GridColumnsFor, Table) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float subnormal = std::numeric_limits<float>::denorm_min();
  // Sizes are columns then rows. An area with a zero, negative, NaN or infinite side, or an aspect
  // that is zero, negative, subnormal, infinite or NaN, falls back to one column of n rows. With n
  // of 0 the result is still 1x1.
  const std::vector<GridCase> cases = {
      {"six boat tiles", {0, 0, 800, 400}, 6, 0.5f, {2, 3}},
      {"no tiles", {0, 0, 800, 400}, 0, 0.5f, {1, 1}},
      {"no tiles, no area", {0, 0, 0, 0}, 0, 0.5f, {1, 1}},
      {"zero height", {0, 0, 800, 0}, 6, 0.5f, {1, 6}},
      {"negative width", {0, 0, -5, 400}, 6, 0.5f, {1, 6}},
      {"NaN width", {0, 0, nan, 400}, 6, 0.5f, {1, 6}},
      {"zero aspect", {0, 0, 800, 400}, 6, 0.0f, {1, 6}},
      {"negative aspect", {0, 0, 800, 400}, 6, -0.5f, {1, 6}},
      {"subnormal aspect", {0, 0, 800, 400}, 6, subnormal, {1, 6}},
      {"infinite aspect", {0, 0, 800, 400}, 6, inf, {1, 6}},
      {"NaN aspect", {0, 0, 800, 400}, 6, nan, {1, 6}},
      {"one tile", {0, 0, 800, 400}, 1, 0.5f, {1, 1}},
      {"chart strips in a tall pane", {0, 0, 400, 1200}, 4, 0.3f, {1, 4}},
      // c = 5 gives 2 rows; recomputing the columns from the rows drops the empty fifth.
      {"seven wide tiles", {0, 0, 864, 100}, 7, 0.5f, {4, 2}},
      {"wide strip caps the columns at n", {0, 0, 10000, 10}, 3, 0.5f, {3, 1}},
      {"infinite width", {0, 0, inf, 400}, 6, 0.5f, {1, 6}},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(grid_columns_for(c.area, c.n, c.aspect), c.want);
  }
}

}  // namespace
}  // namespace present
