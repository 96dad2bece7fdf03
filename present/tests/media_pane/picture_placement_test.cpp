/*
 * Checks picture placement. fit_picture_rect fits or fills a frame into a pane and reports the
 * drawn rect, the scaled size, the offsets and the uv crop. picture_turn adds a file turn to an
 * optional document turn. place_picture combines a body rect, the sphere flag, the fit mode, the
 * frame size and the turn into a rect, an aspect and a uv rectangle.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "present/media_pane/picture_placement.h"

namespace present {
namespace {

// Positions and sizes are compared to 1e-3 points and uv values to 1e-5.
void expect_fit(const PictureFit& fit, float x, float y, float w, float h, UvRect uv) {
  EXPECT_NEAR(fit.picture_x, x, 1e-3);
  EXPECT_NEAR(fit.picture_y, y, 1e-3);
  EXPECT_NEAR(fit.picture_width, w, 1e-3);
  EXPECT_NEAR(fit.picture_height, h, 1e-3);
  EXPECT_NEAR(fit.uv.u, uv.u, 1e-5);
  EXPECT_NEAR(fit.uv.v, uv.v, 1e-5);
  EXPECT_NEAR(fit.uv.du, uv.du, 1e-5);
  EXPECT_NEAR(fit.uv.dv, uv.dv, 1e-5);
}

// Fit uses the smaller of 400/1920 and 400/1080, which is 0.2083. The 1080 height becomes 225,
// centred with an offset of (400 - 225) / 2 = 87.5.
TEST(FitPictureRect, FitsAFullHdFrameIntoASquare) {
  const PictureFit fit = fit_picture_rect(false, 400, 400, 1920, 1080);
  EXPECT_NEAR(fit.scaled_width / 1920.0f, 0.208333f, 1e-6);
  expect_fit(fit, 0, 87.5f, 400, 225, {0, 0, 1, 1});
  EXPECT_NEAR(fit.offset_y, 87.5f, 1e-4);
}

// Fill uses the larger ratio, 400/1080 = 0.37037, so the width becomes 711.1. The uv keeps 400 /
// 711.1 = 0.5625 of the frame's width, starting at (1 - 0.5625) / 2 = 0.21875.
TEST(FitPictureRect, FillCropsTheOverflowThroughTheUvRectangle) {
  const PictureFit fit = fit_picture_rect(true, 400, 400, 1920, 1080);
  EXPECT_NEAR(fit.scaled_width / 1920.0f, 0.370370f, 1e-6);
  EXPECT_NEAR(fit.scaled_width, 711.1f, 0.05);
  EXPECT_NEAR(fit.offset_x, (400 - 711.111f) / 2, 1e-2);
  expect_fit(fit, 0, 0, 400, 400, {0.21875f, 0, 0.5625f, 1});
}

TEST(FitPictureRect, EdgeCases) {
  struct Case {
    const char* name;
    bool fill;
    float pw, ph, fw, fh;
    float x, y, w, h;
    UvRect uv;
  };
  for (const Case& c : {
           // Overflowing by 0.01 points or less is not cropped: 400.005 wide at scale 1.
           Case{"tolerated overflow", true, 400, 300, 400.005f, 300, -0.0025f, 0, 400.005f, 300, {0, 0, 1, 1}},
           Case{"cropped overflow", true, 400, 300, 400.05f, 300, 0, 0, 400, 300,
                {0.05f / 2 / 400.05f, 0, 400 / 400.05f, 1}},
           // No frame size: scale 1, centred, nothing cropped.
           Case{"zero frame", false, 400, 300, 0, 0, 200, 150, 0, 0, {0, 0, 1, 1}},
           // A zero-sized pane keeps the smallest scale (1e-4) and crops to nothing.
           Case{"zero pane", false, 0, 0, 1000, 500, 0, 0, 0, 0, {0.5f, 0.5f, 0, 0}},
       }) {
    SCOPED_TRACE(c.name);
    // Each case is checked through expect_fit and tagged with its name.
    expect_fit(fit_picture_rect(c.fill, c.pw, c.ph, c.fw, c.fh), c.x, c.y, c.w, c.h, c.uv);
  }
}

// The turns add modulo 360. For example, 270 + 90 = 360 gives 0 and 180 + 270 = 450 gives 90; a
// missing document turn adds nothing.
TEST(PictureTurn, SumsTheFileAndDocumentTurns) {
  EXPECT_EQ(picture_turn(270, 90u), 0u);  // a flat file turned 90 by the document and 270 by itself
  EXPECT_EQ(picture_turn(90, std::nullopt), 90u);
  EXPECT_EQ(picture_turn(180, 270u), 90u);
  // The sum wraps as unsigned 32-bit arithmetic does.
  EXPECT_EQ(picture_turn(std::numeric_limits<std::uint32_t>::max(), 1u), 0u);
}

// A quarter turn fits the frame as 1080 × 1920. The picture becomes 225 wide, offset 87.5 from the
// body's left, and the aspect inverts; a half turn places it exactly like no turn.
TEST(PlacePicture, QuarterTurnsSwapTheFrameAndTheAspect) {
  const Rect body{10, 20, 400, 400};
  const PicturePlacement upright = place_picture(body, false, PaneFit::Fit, 1920, 1080, 0);
  EXPECT_EQ(upright.rect, (Rect{10, 20 + 87.5f, 400, 225}));
  EXPECT_NEAR(upright.aspect, 1920.0f / 1080.0f, 1e-6);
  for (std::uint32_t turn : {90u, 270u}) {
    const PicturePlacement turned = place_picture(body, false, PaneFit::Fit, 1920, 1080, turn);
    EXPECT_EQ(turned.rect, (Rect{10 + 87.5f, 20, 225, 400})) << turn;
    EXPECT_NEAR(turned.aspect, 1080.0f / 1920.0f, 1e-6) << turn;
  }
  const PicturePlacement half = place_picture(body, false, PaneFit::Fit, 1920, 1080, 180);
  EXPECT_EQ(half.rect, upright.rect);
}

// A sphere, or a frame with a zero dimension, covers the whole body with the default uv whatever
// the fit mode. The aspect is 1 when a dimension is zero, and the plain ratio for a sphere (3840 /
// 1920 = 2).
TEST(PlacePicture, SpheresAndUnknownSizesCoverTheBody) {
  const Rect body{0, 22, 640, 360};
  for (auto [sphere, w, h] : {std::tuple{true, 3840u, 1920u}, std::tuple{false, 0u, 1080u},
                              std::tuple{false, 1920u, 0u}}) {
    const PicturePlacement placement = place_picture(body, sphere, PaneFit::Fill, w, h, 0);
    EXPECT_EQ(placement.rect, body);
    EXPECT_EQ(placement.uv, UvRect{});
  }
  EXPECT_EQ(place_picture(body, false, PaneFit::Fit, 1920, 0, 0).aspect, 1.0f);
  EXPECT_EQ(place_picture(body, true, PaneFit::Fit, 3840, 1920, 0).aspect, 2.0f);
}

}  // namespace
}  // namespace present
