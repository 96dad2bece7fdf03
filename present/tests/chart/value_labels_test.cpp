/*
 * Checks layout_value_labels, which places one label per target inside lo to hi with at least gap
 * between labels, and measure_wrapped_rows, which sizes a comment field through a
 * WrappedRowCounter. The table shows labels kept at their wishes when far apart, a close cluster
 * spread around its mean, a block pushed inward as a whole, and an even spread when the labels
 * cannot fit between lo + gap and hi − gap. Results stay in input index order, even for equal or
 * descending targets.
 */
#include "present/chart/value_labels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace present {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct LabelCase {
  const char* name;
  float lo, hi, gap;
  std::vector<float> targets;
  std::vector<float> expected;
};

// For example, three labels with gap 30 need 60 points, but only 30 to 70 is free, so they spread
// to quarters of 100: 25, 50 and 75.
TEST(LayoutValueLabels, PlacesLabelsAsTheTableSays) {
  const std::vector<LabelCase> cases = {
      {"none", 0, 100, 10, {}, {}},
      {"close values relax around their mean", 0, 100, 10, {50, 51, 52}, {41, 51, 61}},
      {"too wide a gap spreads evenly", 0, 100, 30, {50, 51, 52}, {25, 50, 75}},
      {"descending input keeps its index order", 0, 100, 10, {52, 51, 50}, {61, 51, 41}},
      {"even spread ignores the wishes", 0, 100, 30, {90, 1, 50}, {75, 25, 50}},
      {"far apart labels stay where wished", 0, 100, 10, {20, 80}, {20, 80}},
      {"a label near the top stops a gap below it", 0, 100, 10, {95}, {90}},
      {"a block against the top moves down whole", 0, 100, 10, {95, 96, 97}, {70, 80, 90}},
      {"a block against the bottom moves up whole", 0, 100, 10, {1, 2, 3}, {10, 20, 30}},
      {"equal targets keep their index order", 0, 100, 10, {50, 50}, {45, 55}},
  };
  for (const auto& c : cases) {
    const auto got = layout_value_labels(c.lo, c.hi, c.targets, c.gap);
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-4f) << c.name << " #" << i;
  }
}

// Seven close targets resolve so that, taken in value order, neighbours sit a full gap apart and
// all stay within 10 to 190.
TEST(LayoutValueLabels, NeighboursKeepTheGapInValueOrder) {
  const std::vector<float> targets = {30, 31, 29, 32, 30.5f, 70, 71};
  const auto got = layout_value_labels(0, 200, targets, 10);
  std::vector<std::size_t> order = {2, 0, 4, 1, 3, 5, 6};  // by value
  for (std::size_t k = 1; k < order.size(); ++k) {
    EXPECT_GE(got[order[k]] - got[order[k - 1]], 10.0f - 1e-3f) << k;
  }
  for (float y : got) {
    EXPECT_GE(y, 10.0f);
    EXPECT_LE(y, 190.0f);
  }
}

TEST(LayoutValueLabels, NonFiniteBoundsOrGapPutEveryLabelAtLo) {
  EXPECT_EQ(layout_value_labels(5, kNaN, {1, 2}, 10), (std::vector<float>{5, 5}));
  EXPECT_EQ(layout_value_labels(5, 100, {1, 2}, kInf), (std::vector<float>{5, 5}));
  // A non-finite lo cannot serve as the fallback, so every label lands at 0.
  EXPECT_EQ(layout_value_labels(kNaN, 100, {1, 2}, 10), (std::vector<float>{0, 0}));
  EXPECT_EQ(layout_value_labels(-kInf, 100, {1}, 10), (std::vector<float>{0}));
}

TEST(LayoutValueLabels, NonFiniteTargetsClampLikeInfinitiesAndNeverGiveNaN) {
  // NaN sorts after +inf; -NaN before -inf; both clamp to the ends.
  const float neg_nan = -kNaN;
  const auto got = layout_value_labels(0, 100, {kNaN, 50, -kInf, kInf, neg_nan}, 5);
  ASSERT_EQ(got.size(), 5u);
  for (float y : got) EXPECT_TRUE(std::isfinite(y));
  // Value order: -NaN, -inf, 50, +inf, NaN.
  EXPECT_LT(got[4], got[2]);
  EXPECT_LT(got[2], got[1]);
  EXPECT_LT(got[1], got[3]);
  EXPECT_LT(got[3], got[0]);
  // Wishes 5, 5, 50, 95, 95 spread to 5, 10, 50, 95, 100; the block then moves down to end
  // a gap below the top.
  EXPECT_NEAR(got[0], 95.0f, 1e-4f);
  EXPECT_NEAR(got[3], 90.0f, 1e-4f);
  EXPECT_NEAR(got[1], 45.0f, 1e-4f);
  EXPECT_NEAR(got[4], 0.0f, 1e-4f);
}

// The clamp interval here runs from lo + gap = -10 to hi - gap = -20, so it is empty; the test
// only asks for finite output.
TEST(LayoutValueLabels, NegativeGapWithAnEmptyClampIntervalStaysFinite) {
  const auto got = layout_value_labels(0, -30, {1, 2, 3}, -10);
  for (float y : got) EXPECT_TRUE(std::isfinite(y));
}

// Every character is 10 points wide; rows wrap at the width.
class FixedWidthRows : public WrappedRowCounter {
 public:
  // Divides the text length by the characters per row, rounding up, with at least one character
  // per row; calls counts each layout request.
  int wrapped_rows(std::string_view text, float wrap_width) const override {
    ++calls;
    const int per_row = std::max(1, static_cast<int>(wrap_width / 10.0f));
    return static_cast<int>((text.size() + per_row - 1) / per_row);
  }
  mutable int calls = 0;
};

// At the 60-point minimum width, 42 characters fit 6 per row and need 7 rows, which the count caps
// at 4.
TEST(MeasureWrappedRows, NarrowFieldsKeepAMinimumWidthAndRowsCapAtFour) {
  FixedWidthRows rows;
  const auto opts = measure_wrapped_rows(rows, std::string(42, 'x'), 200, true);  // 6 per row: 7 rows
  EXPECT_EQ(opts.comment_width, 60.0f);
  EXPECT_EQ(opts.lines, 4);
  EXPECT_TRUE(opts.hide_message);
}

// A field of 100 points holds 10 characters per row, so 25 characters need 3 rows.
TEST(MeasureWrappedRows, CountsRowsAtTheFieldWidth) {
  FixedWidthRows rows;
  const auto opts = measure_wrapped_rows(rows, std::string(25, 'x'), 272, false);  // width 100: 10 per row
  EXPECT_EQ(opts.comment_width, 100.0f);
  EXPECT_EQ(opts.lines, 3);
  EXPECT_FALSE(opts.hide_message);
}

// Empty text reports one line without asking the counter, so calls stays 0.
TEST(MeasureWrappedRows, EmptyTextTakesOneLineWithoutLayout) {
  FixedWidthRows rows;
  EXPECT_EQ(measure_wrapped_rows(rows, "", 400, false).lines, 1);
  EXPECT_EQ(rows.calls, 0);
}

}  // namespace
}  // namespace present
