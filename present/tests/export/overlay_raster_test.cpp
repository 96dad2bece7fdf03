// The export's own overlay painter: text measured by the overlay font's advances, shapes
// rasterised into one premultiplied layer over what was painted.

#include <gtest/gtest.h>

#include "present/export/overlay_raster.h"
#include "present/overlay/metrics_overlay.h"

namespace present {
namespace {

std::unique_ptr<OverlayRasterPainter> painter() {
  auto made = OverlayRasterPainter::create();
  EXPECT_TRUE(made.ok()) << made.error();
  return std::move(*made);
}

const std::uint8_t* at(const OverlayLayer& layer, int x, int y) {
  return layer.rgba.data() + (static_cast<std::size_t>(y - layer.y) * layer.width + (x - layer.x)) * 4;
}

// Rows of the layer that hold some ink.
std::pair<int, int> inked_rows(const OverlayLayer& layer) {
  int first = -1, last = -1;
  for (int y = layer.y; y < layer.y + layer.height; ++y) {
    for (int x = layer.x; x < layer.x + layer.width; ++x) {
      if (at(layer, x, y)[3] > 128) {
        if (first < 0) first = y;
        last = y;
      }
    }
  }
  return {first, last};
}

TEST(OverlayRaster, MeasuresByAdvances) {
  auto p = painter();
  const float eight = p->text_width("8", {FontFamily::Overlay, 40});
  EXPECT_GT(eight, 15);
  EXPECT_LT(eight, 30);
  // A monospace font: every character advances alike, and sizes scale.
  EXPECT_NEAR(p->text_width("12.3 kn", {FontFamily::Overlay, 40}), 7 * eight, 0.01);
  EXPECT_NEAR(p->text_width("8", {FontFamily::Overlay, 20}), eight / 2, 0.6);
  EXPECT_EQ(p->text_width("", {FontFamily::Overlay, 40}), 0);
  EXPECT_NEAR(p->text_width("\u2014", {FontFamily::Proportional, 40}), eight, 0.01);
}

TEST(OverlayRaster, RectanglesWithRoundedCorners) {
  auto p = painter();
  p->fill_rect(10, 10, 30, 20, 0, {0, 0, 0, 200});
  p->fill_rect(10, 10, 30, 20, 4, {255, 0, 0, 255});
  const OverlayLayer layer = p->rasterise(100, 100);
  EXPECT_EQ(layer.x, 10);
  EXPECT_EQ(layer.y, 10);
  EXPECT_EQ(layer.width, 20);
  EXPECT_EQ(layer.height, 10);
  const std::uint8_t* centre = at(layer, 20, 15);
  EXPECT_EQ(std::vector<int>(centre, centre + 4), (std::vector<int>{255, 0, 0, 255}));
  // The corner shows the shadow through the rounding: dark, partly covered, premultiplied.
  const std::uint8_t* corner = at(layer, 10, 10);
  EXPECT_EQ(corner[3], 200);
  EXPECT_LT(corner[0], 100);
  for (int i = 0; i < 3; ++i) EXPECT_LE(corner[i], corner[3]);
  // Painted shapes are forgotten.
  EXPECT_TRUE(p->rasterise(100, 100).empty());
}

TEST(OverlayRaster, TextSitsOnItsAnchor) {
  auto p = painter();
  p->text(0, 10, TextAnchor::LeftTop, "88", {FontFamily::Overlay, 40}, {255, 255, 255, 255});
  const OverlayLayer top = p->rasterise(200, 200);
  ASSERT_FALSE(top.empty());
  const auto [first, last] = inked_rows(top);
  // Digits stand on the baseline inside the line box [10, 50).
  EXPECT_GE(first, 10);
  EXPECT_LE(last, 50);
  EXPECT_GT(last - first, 20);

  p->text(0, 30, TextAnchor::LeftCentre, "88", {FontFamily::Overlay, 40}, {255, 255, 255, 255});
  const OverlayLayer centred = p->rasterise(200, 200);
  EXPECT_EQ(inked_rows(centred), inked_rows(top));
}

TEST(OverlayRaster, ClippedToTheOutput) {
  auto p = painter();
  p->fill_rect(-5, 90, 20, 120, 0, {0, 255, 0, 255});
  const OverlayLayer layer = p->rasterise(100, 100);
  EXPECT_EQ(layer.x, 0);
  EXPECT_EQ(layer.y, 90);
  EXPECT_EQ(layer.width, 20);
  EXPECT_EQ(layer.height, 10);
  p->fill_rect(150, 150, 160, 160, 0, {0, 255, 0, 255});
  EXPECT_TRUE(p->rasterise(100, 100).empty());
}

TEST(OverlayRaster, PaintsTheMetricsOverlay) {
  auto p = painter();
  const std::vector<OverlayRow> rows{
      {"b1", "Alpha", {{"SOG", "6.4 kn"}, {"Heading", "215\u00b0"}}, pack_rgb(0x3C, 0xF5, 0x18)},
      {"b2", "Bravo", {{"SOG", "\u2014"}, {"Heading", "190\u00b0"}}, pack_rgb(0xFF, 0, 0)},
  };
  const auto [w, h] = draw_metrics_overlay(*p, 20, 30, 1000, 1.0f, rows);
  const OverlayLayer layer = p->rasterise(1280, 720);
  EXPECT_GE(layer.x, 20);
  EXPECT_GE(layer.y, 30);
  EXPECT_LE(layer.x + layer.width, 20 + static_cast<int>(w) + 2);
  EXPECT_LE(layer.y + layer.height, 30 + static_cast<int>(h) + 2);
  // The first boat's swatch, 12 points square after the padding, holds its colour.
  const std::uint8_t* swatch = at(layer, 20 + 6 + 6, 30 + 6 + 13);
  EXPECT_EQ(std::vector<int>(swatch, swatch + 4), (std::vector<int>{0x3C, 0xF5, 0x18, 255}));
}

}  // namespace
}  // namespace present
