/*
 * Checks how a DirectFrame is assembled into an I420Frame. The NV12 planes are split into tight Y,
 * Cb and Cr planes, and an optional premultiplied RGBA layer is blended over them in video-range
 * values. directly_stored_picture decides which paired frames can be stored without drawing.
 * nv12_picture gives every byte a value that encodes its position, so a result shows which source
 * sample it came from.
 */
#include "present/export/direct_frame.h"

#include <gtest/gtest.h>

#include <cstring>

namespace present {
namespace {

// An 8 × 4 NV12 picture: luma 10 × column + row, Cb 100 + column, Cr 200 − row.
std::shared_ptr<media::MfCpuFrame> nv12_picture() {
  auto p = std::make_shared<media::MfCpuFrame>();
  p->width = 8;
  p->height = 4;
  p->format = engine::PixelFormat::Nv12;
  // A stride of 16 for a width of 8 leaves 8 padding bytes per row, which assembly must drop: the
  // result's y_stride is 8.
  p->y_stride = 16;  // padded rows
  p->cbcr_stride = 16;
  p->y = media::FrameBytes(16 * 4);
  p->cbcr = media::FrameBytes(16 * 2);
  for (int row = 0; row < 4; ++row) {
    for (int x = 0; x < 8; ++x) p->y.data()[row * 16 + x] = static_cast<std::uint8_t>(10 * x + row);
  }
  for (int row = 0; row < 2; ++row) {
    for (int x = 0; x < 4; ++x) {
      // Cb and Cr are interleaved in one plane at half resolution: four pairs per row, and two
      // chroma rows for four luma rows.
      p->cbcr.data()[row * 16 + 2 * x] = static_cast<std::uint8_t>(100 + x);
      p->cbcr.data()[row * 16 + 2 * x + 1] = static_cast<std::uint8_t>(200 - row);
    }
  }
  return p;
}

// A layer of one premultiplied colour.
std::shared_ptr<const OverlayLayer> layer_of(int x, int y, int w, int h, std::array<std::uint8_t, 4> rgba) {
  auto layer = std::make_shared<OverlayLayer>();
  layer->x = x;
  layer->y = y;
  layer->width = w;
  layer->height = h;
  // Repeats the four bytes w × h times, row by row.
  for (int i = 0; i < w * h; ++i) layer->rgba.insert(layer->rgba.end(), rgba.begin(), rgba.end());
  return layer;
}

TEST(DirectFrame, ThePicturesPlanesAreCopiedAsTheyAre) {
  I420Frame frame;
  frame.assemble(DirectFrame{nv12_picture(), nullptr}, 8, 4);
  ASSERT_EQ(frame.y().size(), 32u);
  ASSERT_EQ(frame.cb().size(), 8u);
  // Row 3, column 7 is 10 × 7 + 3 = 73. Chroma row 1, column 3 is Cb 100 + 3 and Cr 200 - 1.
  EXPECT_EQ(frame.y()[3 * 8 + 7], 73);
  EXPECT_EQ(frame.cb()[1 * 4 + 3], 103);
  EXPECT_EQ(frame.cr()[1 * 4 + 3], 199);
  const media::Yuv420Planes planes = frame.planes();
  EXPECT_EQ(planes.y_stride, 8u);
  EXPECT_EQ(planes.chroma_stride, 4u);
}

TEST(DirectFrame, TheOverlayIsBlendedAsOverTheConvertedPicture) {
  // Over black (video range): opaque red gives BT.709 red, half-covering white gives mid grey,
  // each as the RGB over-operator followed by the conversion to video range would.
  struct Case {
    const char* name;
    std::array<std::uint8_t, 4> rgba;  // premultiplied
    std::array<int, 3> ycbcr;
  };
  const Case cases[] = {
      {"opaque red", {255, 0, 0, 255}, {63, 102, 240}},
      {"half white", {128, 128, 128, 128}, {126, 128, 128}},
      {"clear", {0, 0, 0, 0}, {16, 128, 128}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    I420Frame frame;
    // With no picture the background is video-range black: Y 16, Cb and Cr 128. A 2 × 2 layer at
    // column 2 covers exactly the pixels of chroma sample 1 in chroma row 0.
    frame.assemble(DirectFrame{nullptr, layer_of(2, 0, 2, 2, c.rgba)}, 8, 4);
    EXPECT_EQ(frame.y()[0 * 8 + 2], c.ycbcr[0]);
    EXPECT_EQ(frame.y()[1 * 8 + 3], c.ycbcr[0]);
    EXPECT_EQ(frame.cb()[1], c.ycbcr[1]);
    EXPECT_EQ(frame.cr()[1], c.ycbcr[2]);
    // Outside the layer: black.
    EXPECT_EQ(frame.y()[0], 16);
    EXPECT_EQ(frame.y()[2 * 8 + 2], 16);
    EXPECT_EQ(frame.cb()[0], 128);
  }
}

TEST(DirectFrame, ALayerReachingPastTheFrameIsCutAtItsEdges) {
  I420Frame frame;
  // The 5 × 5 layer at (6, 3) reaches past the right and bottom edges. Only columns 6 and 7 of row
  // 3 are covered, and they become 235, video-range white.
  frame.assemble(DirectFrame{nv12_picture(), layer_of(6, 3, 5, 5, {255, 255, 255, 255})}, 8, 4);
  EXPECT_EQ(frame.y()[3 * 8 + 6], 235);
  EXPECT_EQ(frame.y()[3 * 8 + 7], 235);
  EXPECT_EQ(frame.y()[2 * 8 + 7], 72);  // above the layer: the picture
  // The chroma sample of the bottom right 2 × 2 pixels, two of them covered: half white.
  EXPECT_NEAR(frame.cb()[1 * 4 + 3], (128 + 103) / 2.0, 1);
  EXPECT_NEAR(frame.cr()[1 * 4 + 3], (128 + 199) / 2.0, 1);
  // A layer lying wholly above and left of the frame touches nothing when the same frame is
  // assembled again.
  frame.assemble(DirectFrame{nullptr, layer_of(-4, -4, 3, 3, {255, 255, 255, 255})}, 8, 4);
  EXPECT_EQ(frame.y()[0], 16);
}

TEST(DirectFrame, OnlyPicturesDrawingWouldNotChangeAreStoredAsTheyAre) {
  SpanPlan flat;
  // Wraps a picture as the only storage of a PairedFrame whose size matches the picture.
  const auto paired = [](std::shared_ptr<media::MfCpuFrame> p) {
    PairedFrame f;
    f.frame.width = p->width;
    f.frame.height = p->height;
    f.frame.storage = std::move(p);
    return f;
  };
  // Unscaled and unturned pictures qualify, with 360 treated like 0. Scaling to 16 × 8, turning by
  // 180, an equirectangular plan or a second picture each force drawing.
  EXPECT_NE(directly_stored_picture(paired(nv12_picture()), flat, 0, 8, 4), nullptr);
  EXPECT_NE(directly_stored_picture(paired(nv12_picture()), flat, 360, 8, 4), nullptr);

  EXPECT_EQ(directly_stored_picture(paired(nv12_picture()), flat, 0, 16, 8), nullptr) << "scaled";
  EXPECT_EQ(directly_stored_picture(paired(nv12_picture()), flat, 180, 8, 4), nullptr) << "turned";
  SpanPlan round = flat;
  round.kind = datasource::ProjectionKind::Equirectangular;
  EXPECT_EQ(directly_stored_picture(paired(nv12_picture()), round, 0, 8, 4), nullptr) << "360";
  PairedFrame two = paired(nv12_picture());
  two.second = nv12_picture();
  EXPECT_EQ(directly_stored_picture(two, flat, 0, 8, 4), nullptr) << "second picture";
  struct Colour {
    const char* name;
    void (*change)(media::MfCpuFrame&);
  };
  const Colour colours[] = {
      {"full range", [](media::MfCpuFrame& p) { p.color.nominal_range = 1; }},
      {"ten bit", [](media::MfCpuFrame& p) { p.color.is_10bit = true; }},
      {"BT.601", [](media::MfCpuFrame& p) { p.color.matrix = 2; }},
      {"PQ", [](media::MfCpuFrame& p) { p.color.transfer = 15; }},
      {"HLG", [](media::MfCpuFrame& p) { p.color.transfer = 16; }},
      {"P010", [](media::MfCpuFrame& p) { p.format = engine::PixelFormat::P010; }},
  };
  // Each colour case changes one property of an otherwise plain NV12 picture, and that change
  // alone stops it being stored directly.
  for (const Colour& c : colours) {
    auto p = nv12_picture();
    c.change(*p);
    EXPECT_EQ(directly_stored_picture(paired(p), flat, 0, 8, 4), nullptr) << c.name;
  }
}

}  // namespace
}  // namespace present
