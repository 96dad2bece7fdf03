/*
 * Tests draw_metrics_overlay and lift_dark_colour. A RecordingPainter records every rect and text
 * painted, and can report text widths for a given font scale. At scale 1 the overlay lays boat
 * rows out as columns 128 wide with 16 between them and a 12 margin, with a 38-point header and
 * 81.8 points per metric. Each item is drawn twice: a black shadow one point down and right, then
 * the item in its colour. Rows that don't fit the width fold into one "+N more" line, and the
 * returned size covers everything drawn.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "present/overlay/lift_dark_colour.h"
#include "present/overlay/metrics_overlay.h"
#include "present/tests/recording_painter.h"

namespace present {
namespace {

using testing_support::PaintedRect;
using testing_support::PaintedText;
using testing_support::RecordingPainter;

// A missing value; the overlay shows "n/a" in its place.
const std::string kDash = "\u2014";

// Uses the name as both key and displayed name. Colour 0 is black, which the overlay lifts.
OverlayRow row(std::string name, std::vector<std::pair<std::string, std::string>> cells, Rgb colour = 0) {
  return OverlayRow{name, name, std::move(cells), colour};
}

OverlayRow three_cells(std::string name) { return row(name, {{"SOG", "7.1"}, {"TWS", "12.0"}, {"TWA", "41"}}); }

std::vector<std::string> texts_of(const RecordingPainter& p) {
  std::vector<std::string> out;
  for (const PaintedText& t : p.texts()) out.push_back(t.text);
  return out;
}

TEST(LiftDarkColour, DarkColoursReachTheMinimumLuma) {
  struct Case {
    Rgb in, out;
  };
  // Each channel c becomes c + k(255 − c) with k = (90 − luma)/(255 − luma), rounded. Black has
  // luma 0, so k = 90/255 and every channel becomes 90. A colour with luma 90 or more is left as
  // it is.
  for (const Case& c : {
           Case{pack_rgb(0, 0, 0), pack_rgb(90, 90, 90)},
           Case{pack_rgb(255, 0, 0), pack_rgb(255, 20, 20)},  // luma 76.2: k = 13.8 / 178.8
           Case{pack_rgb(0, 0, 255), pack_rgb(69, 69, 255)},  // luma 29.07: k = 60.93 / 225.93
           Case{pack_rgb(90, 90, 90), pack_rgb(90, 90, 90)},  // luma exactly 90: unchanged
           Case{pack_rgb(0xF2, 0xF5, 0x18), pack_rgb(0xF2, 0xF5, 0x18)},
       }) {
    EXPECT_EQ(lift_dark_colour(c.in), c.out) << std::hex << c.in;
  }
}

TEST(MetricsOverlay, TwoColumnsOfThreeMetricsAtScaleOne) {
  RecordingPainter p;
  // 300 fits n = floor((300 − 12 + 16) / 144) = 2 columns, so both rows are shown.
  const auto [w, h] = draw_metrics_overlay(p, 0, 0, 300, 1.0f, {three_cells("A"), three_cells("B")});
  EXPECT_FLOAT_EQ(w, 284.0f);  // 2 x 128 + 16 + 12
  EXPECT_FLOAT_EQ(h, 283.4f);  // 38 + 3 x 81.8
  // No "more" line is drawn when every row fits.
  for (const std::string& t : texts_of(p)) EXPECT_EQ(t.find("more"), std::string::npos);
}

TEST(MetricsOverlay, RowsBeyondTheFittingColumnsBecomeOneMoreLine) {
  // n = floor((300 - 12 + 16) / 144) = 2
  RecordingPainter p;
  const auto [w, h] = draw_metrics_overlay(p, 0, 0, 300, 1.0f, {three_cells("A"), three_cells("B"), three_cells("C")});
  EXPECT_FLOAT_EQ(w, 284.0f);
  // The folded rows take one more metric height below the three cells.
  EXPECT_FLOAT_EQ(h, 38.0f + 4 * 81.8f);
  const std::vector<PaintedText> texts = p.texts();
  ASSERT_GE(texts.size(), 2u);
  // The "more" line is painted last, shadow first, in grey 24-point overlay font at the margin of
  // 6 and 26 below it, after three cells of 81.8.
  const PaintedText& shadow = texts[texts.size() - 2];
  const PaintedText& more = texts.back();
  EXPECT_EQ(more.text, "+1 more");
  EXPECT_EQ(shadow.text, "+1 more");
  EXPECT_EQ(shadow.colour, (PaintColour{0, 0, 0, 200}));
  EXPECT_EQ(more.colour, (PaintColour{150, 150, 150, 255}));
  EXPECT_FLOAT_EQ(more.x, 6.0f);
  EXPECT_FLOAT_EQ(more.y, 6.0f + 26.0f + 3 * 81.8f);
  EXPECT_EQ(more.font, (OverlayFont{FontFamily::Overlay, 24.0f}));
  for (const PaintedText& t : texts) EXPECT_NE(t.text, "C");  // the third boat is not drawn
}

TEST(MetricsOverlay, AnyWidthShowsAtLeastOneColumn) {
  // Zero, negative, NaN and too-narrow widths all still give one column, 128 + 12 = 140 wide; the
  // second row folds into "+1 more".
  for (float width : {0.0f, 100.0f, -50.0f, std::numeric_limits<float>::quiet_NaN()}) {
    RecordingPainter p;
    const auto [w, h] = draw_metrics_overlay(p, 0, 0, width, 1.0f, {three_cells("A"), three_cells("B")});
    EXPECT_FLOAT_EQ(w, 140.0f) << width;  // 128 + 12
    EXPECT_FLOAT_EQ(h, 38.0f + 4 * 81.8f) << width;
    EXPECT_EQ(p.texts().back().text, "+1 more") << width;
  }
}

TEST(MetricsOverlay, NothingWithoutCells) {
  // No rows, or rows whose cells are all empty, return (0, 0) and paint nothing.
  for (const std::vector<OverlayRow>& rows : {std::vector<OverlayRow>{}, {row("A", {}), row("B", {})}}) {
    RecordingPainter p;
    EXPECT_EQ(draw_metrics_overlay(p, 10, 10, 500, 1.0f, rows), std::make_pair(0.0f, 0.0f));
    EXPECT_TRUE(p.ops.empty());
  }
}

TEST(MetricsOverlay, ShortRowsDrawTheirHeaderAndTheHeightCountsTheLongest) {
  RecordingPainter p;
  // Row A has no cells but still draws its swatch and name. The height comes from B's two cells,
  // and each text appears twice, shadow then colour.
  const auto [w, h] = draw_metrics_overlay(p, 0, 0, 1000, 1.0f, {row("A", {}), row("B", {{"SOG", "7.1"}, {"TWS", "12"}})});
  EXPECT_FLOAT_EQ(w, 284.0f);
  EXPECT_FLOAT_EQ(h, 38.0f + 2 * 81.8f);
  EXPECT_EQ(p.rects().size(), 4u);  // swatch and shadow of both rows
  EXPECT_EQ(texts_of(p), (std::vector<std::string>{"A", "A", "B", "B", "SOG", "SOG", "7.1", "7.1", "TWS", "TWS", "12",
                                                   "12"}));
}

TEST(MetricsOverlay, GeometryAndColoursOfAColumn) {
  RecordingPainter p;
  // Black is lifted to (90, 90, 90); labels get 0.8 of that.
  draw_metrics_overlay(p, 10, 20, 1000, 1.0f, {row("Hull", {{"SOG", "7.1"}, {"TWS", kDash}}), row("Two", {{"SOG", "6"}})});
  const PaintColour shadow{0, 0, 0, 200};
  const PaintColour c{90, 90, 90, 255};
  // Labels use 0.8 × 90 = 72.
  const PaintColour d{72, 72, 72, 255};
  // The grey that marks a missing value.
  const PaintColour grey{150, 150, 150, 255};
  const std::vector<PaintedRect> rects = p.rects();
  ASSERT_EQ(rects.size(), 4u);
  auto expect_rect = [](const PaintedRect& r, float x0, float y0, float x1, float y1, PaintColour colour) {
    EXPECT_FLOAT_EQ(r.x0, x0);
    EXPECT_FLOAT_EQ(r.y0, y0);
    EXPECT_FLOAT_EQ(r.x1, x1);
    EXPECT_FLOAT_EQ(r.y1, y1);
    EXPECT_EQ(r.radius, 2);
    EXPECT_EQ(r.colour, colour);
  };
  expect_rect(rects[0], 17, 34, 29, 46, shadow);  // x0 = 16, y0 = 26; swatch at y0 + 7, moved by 1
  expect_rect(rects[1], 16, 33, 28, 45, c);
  expect_rect(rects[2], 161, 34, 173, 46, shadow);  // second column at 16 + 144
  EXPECT_EQ(p.ops[0].kind, testing_support::PaintOp::Kind::Rect);  // swatch shadow painted first

  struct Expected {
    std::string text;
    float x, y;
    TextAnchor anchor;
    OverlayFont font;
    PaintColour colour;
  };
  // The name is centred 13 below y0 = 26, to the right of the swatch. Labels start 26 below y0,
  // values 28.8 + 1 below their label, and each further cell 81.8 lower.
  const std::vector<Expected> expected{
      {"Hull", 35, 40, TextAnchor::LeftCentre, {FontFamily::Proportional, 18}, shadow},
      {"Hull", 34, 39, TextAnchor::LeftCentre, {FontFamily::Proportional, 18}, c},
      {"SOG", 17, 53, TextAnchor::LeftTop, {FontFamily::Overlay, 24}, shadow},
      {"SOG", 16, 52, TextAnchor::LeftTop, {FontFamily::Overlay, 24}, d},
      {"7.1", 17, 82.8f, TextAnchor::LeftTop, {FontFamily::Overlay, 40}, shadow},
      {"7.1", 16, 81.8f, TextAnchor::LeftTop, {FontFamily::Overlay, 40}, c},
      {"TWS", 17, 53 + 81.8f, TextAnchor::LeftTop, {FontFamily::Overlay, 24}, shadow},
      {"TWS", 16, 52 + 81.8f, TextAnchor::LeftTop, {FontFamily::Overlay, 24}, d},
      {"n/a", 17, 82.8f + 81.8f, TextAnchor::LeftTop, {FontFamily::Overlay, 40}, shadow},
      {"n/a", 16, 81.8f + 81.8f, TextAnchor::LeftTop, {FontFamily::Overlay, 40}, grey},
  };
  const std::vector<PaintedText> texts = p.texts();
  ASSERT_GE(texts.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(texts[k].text, expected[k].text);
    EXPECT_FLOAT_EQ(texts[k].x, expected[k].x);
    EXPECT_FLOAT_EQ(texts[k].y, expected[k].y);
    EXPECT_EQ(texts[k].anchor, expected[k].anchor);
    EXPECT_EQ(texts[k].font, expected[k].font);
    EXPECT_EQ(texts[k].colour, expected[k].colour);
  }
  // The dash itself is never drawn.
  for (const PaintedText& t : texts) EXPECT_NE(t.text, kDash);
}

TEST(MetricsOverlay, LabelsShrinkToTheirColumn) {
  // 16 bytes at 2/3 point per point: 256 wide at 24, twice the column.
  RecordingPainter wide(FontFamily::Overlay, 2.0f / 3.0f);
  draw_metrics_overlay(wide, 0, 0, 500, 1.0f, {row("A", {{"ABCDEFGHIJKLMNOP", "1"}})});
  // The first measurement at 24 is 256 wide, twice the 128 column, so the label is measured again
  // at 12, which fits.
  ASSERT_EQ(wide.measured.size(), 2u);
  EXPECT_FLOAT_EQ(wide.measured[0].font.size, 24.0f);
  EXPECT_FLOAT_EQ(wide.measured[1].font.size, 12.0f);
  const PaintedText label = wide.texts()[3];
  EXPECT_EQ(label.text, "ABCDEFGHIJKLMNOP");
  EXPECT_FLOAT_EQ(label.font.size, 12.0f);
  // A shrunk label moves down by the height it lost, (24 − 12) × 1.2, so it keeps sitting on its
  // value.
  EXPECT_FLOAT_EQ(label.y, 6 + 26 + (24 - 12) * 1.2f);  // shrunk labels sit on the value

  RecordingPainter fits;
  draw_metrics_overlay(fits, 0, 0, 500, 1.0f, {row("A", {{"SOG", "1"}, {"", "2"}})});
  ASSERT_EQ(fits.measured.size(), 1u);  // an empty label is not laid out
  EXPECT_EQ(fits.measured[0].font, (OverlayFont{FontFamily::Overlay, 24.0f}));

  // At 20 points per point even 12 is too wide. The tries stay bounded and the label stops at the
  // 12-point floor.
  RecordingPainter far(FontFamily::Overlay, 20.0f);
  draw_metrics_overlay(far, 0, 0, 500, 1.0f, {row("A", {{"VeryLongLabelName", "1"}})});
  EXPECT_LE(far.measured.size(), 6u);
  EXPECT_FLOAT_EQ(far.texts()[3].font.size, 12.0f);
}

TEST(MetricsOverlay, EveryLengthFollowsTheScale) {
  RecordingPainter p(FontFamily::Monospace);  // the overlay font is not usable yet
  const auto [w, h] = draw_metrics_overlay(p, 0, 0, 1000, 0.5f, {three_cells("A"), three_cells("B")});
  // Every length halves: 2 × 64 + 8 + 6 = 142.
  EXPECT_FLOAT_EQ(w, 142.0f);
  EXPECT_FLOAT_EQ(h, 283.4f * 0.5f);
  EXPECT_EQ(p.rects()[0].radius, 1);
  const std::vector<PaintedText> texts = p.texts();
  // Header 18 × 0.5 = 9, label 24 × 0.5 = 12 and value 40 × 0.5 = 20, with the painter's monospace
  // font in place of the overlay font.
  EXPECT_EQ(texts[1].font, (OverlayFont{FontFamily::Proportional, 9}));
  EXPECT_EQ(texts[3].font, (OverlayFont{FontFamily::Monospace, 12}));
  EXPECT_EQ(texts[5].font, (OverlayFont{FontFamily::Monospace, 20}));
  // The margin 6 and label offset 26 halve to 3 and 13, and the gap of 28.8 + 1 between label and
  // value halves as well.
  EXPECT_FLOAT_EQ(texts[5].y, 3 + 13 + 0.5f * (28.8f + 1));
  RecordingPainter tiny;
  draw_metrics_overlay(tiny, 0, 0, 1000, 0.2f, {three_cells("A")});
  EXPECT_EQ(tiny.rects()[0].radius, 0);  // round(0.4)
}

}  // namespace
}  // namespace present
