/*
 * Checks the still-image conversion helpers on tiny hand-built pictures: rgb8_to_ycbcr for exact
 * BT.709 full-range values and for how chroma subsampling treats odd sizes, and
 * apply_exif_orientation for each EXIF orientation code. Each test builds its input inline and
 * compares every output sample, so a change to rounding, clamping or pixel order shows up as one
 * mismatched value.
 */
#include "engine/still/still_frame.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using engine::rgb8_to_ycbcr;

struct ColourCase {
  std::array<std::uint8_t, 3> rgb;
  int y, cb, cr;
};

TEST(Rgb8ToYCbCr, PureColoursGiveBt709FullRangeValues) {
  const ColourCase cases[] = {
      {{255, 255, 255}, 255, 128, 128},
      {{0, 0, 0}, 0, 128, 128},
      {{255, 0, 0}, 54, 99, 255},   // Cr clamps at 127 + 128
      {{0, 0, 255}, 18, 255, 116},  // Cb clamps
      {{0, 255, 0}, 182, 30, 12},
      {{128, 128, 128}, 128, 128, 128},
  };
  for (const auto& c : cases) {
    for (bool subsample : {false, true}) {
      const auto f = rgb8_to_ycbcr(c.rgb.data(), 1, 1, subsample);
      SCOPED_TRACE(testing::Message() << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]));
      ASSERT_EQ(f.y.size(), 1u);
      ASSERT_EQ(f.cbcr.size(), 2u);
      EXPECT_EQ(f.y[0], c.y);
      EXPECT_EQ(f.cbcr[0], c.cb);
      EXPECT_EQ(f.cbcr[1], c.cr);
    }
  }
}

TEST(Rgb8ToYCbCr, OddSizesKeepEdgeBlocksAveragedOverWhatExists) {
  // 3 × 3 picture: each pixel's red is a distinct value, green and blue 0.
  std::vector<std::uint8_t> rgb(27, 0);
  const int reds[9] = {0, 40, 80, 120, 160, 200, 240, 20, 60};
  for (int i = 0; i < 9; ++i) rgb[3 * i] = static_cast<std::uint8_t>(reds[i]);

  const auto full = rgb8_to_ycbcr(rgb.data(), 3, 3, false);
  EXPECT_EQ(full.chroma_width, 3u);
  EXPECT_EQ(full.chroma_height, 3u);
  EXPECT_EQ(full.cbcr.size(), 18u);

  const auto half = rgb8_to_ycbcr(rgb.data(), 3, 3, true);
  ASSERT_EQ(half.chroma_width, 2u);
  ASSERT_EQ(half.chroma_height, 2u);
  ASSERT_EQ(half.cbcr.size(), 8u);
  const auto cr_of_red = [](int r) {
    const std::uint8_t px[3] = {static_cast<std::uint8_t>(r), 0, 0};
    return rgb8_to_ycbcr(px, 1, 1, false).cbcr[1];
  };
  // Chroma is stored as interleaved Cb, Cr pairs in row-major blocks, so odd indices are Cr; the
  // first 2 × 2 block holds pixels 0, 1, 3 and 4, whose reds average to 80.
  EXPECT_EQ(half.cbcr[1], cr_of_red((0 + 40 + 120 + 160) / 4));
  EXPECT_EQ(half.cbcr[3], cr_of_red((80 + 200) / 2));  // last column: two pixels
  EXPECT_EQ(half.cbcr[5], cr_of_red((240 + 20) / 2));  // last row: two pixels
  EXPECT_EQ(half.cbcr[7], cr_of_red(60));              // corner: the corner pixel alone
  EXPECT_EQ(half.y.size(), 9u);
}

// A 3 × 2 picture whose pixels are numbered 0..5 in their red byte.
engine::RgbImage numbered() {
  engine::RgbImage img;
  img.width = 3;
  img.height = 2;
  for (int i = 0; i < 6; ++i) img.pixels.insert(img.pixels.end(), {std::uint8_t(i), 0, 0});
  return img;
}

std::vector<int> reds(const engine::RgbImage& img) {
  std::vector<int> out;
  for (std::size_t i = 0; i < img.pixels.size(); i += 3) out.push_back(img.pixels[i]);
  return out;
}

TEST(ApplyExifOrientation, FollowsTheEightOrientations) {
  // Source (3 wide, 2 high):  0 1 2
  //                           3 4 5
  struct Case {
    std::optional<int> orientation;
    std::uint32_t w, h;
    std::vector<int> pixels;
  };
  // Orientations 5 to 8 swap width and height; no value, 9 and 0 leave the picture as it is. For 6
  // the first output row is 3 0, the source's left column read bottom up.
  const Case cases[] = {
      {std::nullopt, 3, 2, {0, 1, 2, 3, 4, 5}},
      {1, 3, 2, {0, 1, 2, 3, 4, 5}},
      {2, 3, 2, {2, 1, 0, 5, 4, 3}},
      {3, 3, 2, {5, 4, 3, 2, 1, 0}},
      {4, 3, 2, {3, 4, 5, 0, 1, 2}},
      {5, 2, 3, {0, 3, 1, 4, 2, 5}},
      {6, 2, 3, {3, 0, 4, 1, 5, 2}},
      {7, 2, 3, {5, 2, 4, 1, 3, 0}},
      {8, 2, 3, {2, 5, 1, 4, 0, 3}},
      {9, 3, 2, {0, 1, 2, 3, 4, 5}},
      {0, 3, 2, {0, 1, 2, 3, 4, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation.value_or(-1));
    const auto out = engine::apply_exif_orientation(numbered(), c.orientation);
    EXPECT_EQ(out.width, c.w);
    EXPECT_EQ(out.height, c.h);
    EXPECT_EQ(reds(out), c.pixels);
  }
}

}  // namespace
