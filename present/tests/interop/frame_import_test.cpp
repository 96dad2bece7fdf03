/*
 * These tests cover the importer that uploads video frames and stills into a luma texture and an
 * interleaved chroma texture on a surfaceless device. They check the planes' sizes and formats
 * against the display size asked for, and that each row is read from its stride. They check that
 * released textures are reused while held planes keep their frame, how colour info maps to a
 * colour space and id, the exact refusal messages, and the one-texel dummy planes. SetUp builds
 * one device per test and an importer bound to it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gpu/readback.h"
#include "present/interop/export_compositor.h"
#include "present/interop/frame_importer.h"
#include "present/tests/support/frame_fixtures.h"

namespace present {
namespace {

using testing::make_video_frame;

class FrameImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto device = gpu::create_surfaceless_device();
    ASSERT_TRUE(device.ok()) << device.error();
    device_ = *device;
    // The importer keeps the same device that readbacks later use.
    importer_ = make_frame_importer(device_);
  }

  std::shared_ptr<gpu::Device> device_;
  std::shared_ptr<FrameImporter> importer_;
};

// This is a storage type the importer does not recognise, so its type name appears in the refusal
// message.
struct OtherStorage final : engine::FrameStorage {
  std::string_view type_name() const override { return "SomethingElse"; }
};

// The planes take the requested display size, cut to the frame, and chroma is half of luma rounded
// up. For example, 1279 × 719 gives 640 × 360.
TEST_F(FrameImportTest, VideoPlanesTakeTheDisplaySizeCutToTheFrame) {
  struct Case {
    std::uint32_t frame_w, frame_h, asked_w, asked_h;
    bool ten_bit;
    std::uint32_t y_w, y_h, c_w, c_h;
  };
  const Case cases[] = {
      {1920, 1080, 1920, 1080, false, 1920, 1080, 960, 540},
      {1920, 1088, 1920, 1080, false, 1920, 1080, 960, 540},  // coded rows below the picture are left out
      {640, 360, 1280, 720, false, 640, 360, 320, 180},       // a request larger than the frame is cut
      {1279, 719, 1279, 719, false, 1279, 719, 640, 360},     // odd sizes round the chroma up
      {1279, 719, 1279, 719, true, 1279, 719, 640, 360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::vector{c.frame_w, c.frame_h, c.asked_w, c.asked_h}));
    media::MfColorInfo color = c.ten_bit ? testing::bt2020_pq() : testing::bt709_video();
    const auto frame = make_video_frame(c.frame_w, c.frame_h, color, testing::flat_pattern(0.5, 0.5, 0.5), 32);
    auto planes = importer_->import(*frame, c.asked_w, c.asked_h);
    ASSERT_TRUE(planes.ok()) << planes.error();
    EXPECT_EQ(planes->y->label(), "mf-y");
    EXPECT_EQ(planes->cbcr->label(), "mf-cbcr");
    EXPECT_EQ(planes->y->width(), c.y_w);
    EXPECT_EQ(planes->y->height(), c.y_h);
    EXPECT_EQ(planes->cbcr->width(), c.c_w);
    EXPECT_EQ(planes->cbcr->height(), c.c_h);
    // 10-bit frames need 16-bit texture formats, and 8-bit frames use 8-bit ones.
    EXPECT_EQ(planes->y->format(), c.ten_bit ? gpu::TextureFormat::R16 : gpu::TextureFormat::R8);
    EXPECT_EQ(planes->cbcr->format(), c.ten_bit ? gpu::TextureFormat::RG16 : gpu::TextureFormat::RG8);
  }
}

// Readback is packed tightly, so luma row r starts at r × 37 × bytes while the frame's row starts
// at r × stride. Chroma is 19 × 11, from 37 and 21 halved and rounded up, with two samples per
// texel.
TEST_F(FrameImportTest, UploadsEveryRowFromItsStride) {
  for (bool ten_bit : {false, true}) {
    SCOPED_TRACE(ten_bit ? "P010" : "NV12");
    const auto frame = make_video_frame(37, 21, ten_bit ? testing::bt2020_hlg() : testing::bt709_video(),
                                        testing::smooth_pattern(3), 24);
    auto planes = importer_->import(*frame, 37, 21);
    ASSERT_TRUE(planes.ok()) << planes.error();
    const int bytes = ten_bit ? 2 : 1;
    auto y = gpu::read_pixels(*device_, *planes->y);
    auto cbcr = gpu::read_pixels(*device_, *planes->cbcr);
    ASSERT_TRUE(y.ok() && cbcr.ok());
    for (std::uint32_t row = 0; row < 21; ++row) {
      EXPECT_EQ(std::memcmp(y->data() + row * 37 * bytes, frame->y.data() + row * frame->y_stride, 37 * bytes), 0);
    }
    for (std::uint32_t row = 0; row < 11; ++row) {
      EXPECT_EQ(std::memcmp(cbcr->data() + row * 19 * 2 * bytes, frame->cbcr.data() + row * frame->cbcr_stride,
                            19 * 2 * bytes),
                0);
    }
  }
}

TEST_F(FrameImportTest, PlanesStayTheirHoldersAndReleasedOnesCarryTheNextFrame) {
  // Textures are written again once released; planes still held keep their own frame.
  const auto first = make_video_frame(37, 21, testing::bt709_video(), testing::smooth_pattern(3));
  const auto second = make_video_frame(37, 21, testing::bt709_video(), testing::smooth_pattern(4));
  const auto third = make_video_frame(37, 21, testing::bt709_video(), testing::smooth_pattern(5));
  // The whole readback must equal the frame's whole plane buffer, byte for byte.
  const auto rows_of = [&](const FramePlanes& planes, const media::MfCpuFrame& frame) {
    auto y = gpu::read_pixels(*device_, *planes.y);
    auto cbcr = gpu::read_pixels(*device_, *planes.cbcr);
    ASSERT_TRUE(y.ok() && cbcr.ok());
    EXPECT_EQ(*y, std::vector<std::uint8_t>(frame.y.data(), frame.y.data() + frame.y.size()));
    EXPECT_EQ(*cbcr, std::vector<std::uint8_t>(frame.cbcr.data(), frame.cbcr.data() + frame.cbcr.size()));
  };
  auto a = importer_->import(*first, 37, 21);
  auto b = importer_->import(*second, 37, 21);
  ASSERT_TRUE(a.ok() && b.ok());
  // Planes held at the same time must not share textures.
  EXPECT_NE(a->y, b->y);
  EXPECT_NE(a->cbcr, b->cbcr);
  rows_of(*a, *first);
  rows_of(*b, *second);
  for (int round = 0; round < 3; ++round) {
    // Assigning an error drops `a`'s planes and releases its textures. The next import may reuse
    // them but must never write into `b`'s, which is checked over three rounds.
    a = base::make_error("released");
    a = importer_->import(*third, 37, 21);
    ASSERT_TRUE(a.ok());
    EXPECT_NE(a->y, b->y);
    rows_of(*a, *third);
    rows_of(*b, *second);
  }
}

TEST_F(FrameImportTest, ColourIdOfTheFrame) {
  struct Case {
    media::MfColorInfo color;
    std::uint32_t id;
  };
  const Case cases[] = {
      {testing::bt709_video(), 0},
      {{2, 5, 1, 1, false}, 1},          // full range
      {testing::bt2020_pq(), 0x64},      // bit 6, PQ class 2, matrix 2
      {testing::bt2020_hlg(), 0x54},     // bit 6, HLG class 1, matrix 2
      {{5, 5, 2, 2, false}, 0x02},       // BT.601
  };
  for (const Case& c : cases) {
    const auto frame = make_video_frame(16, 16, c.color, testing::flat_pattern(0.5, 0.5, 0.5));
    auto planes = importer_->import(*frame, 16, 16);
    ASSERT_TRUE(planes.ok()) << planes.error();
    // The expected ids come from range, transfer class and matrix: 0 for BT.709 video, 1 for full
    // range, 0x02 for BT.601.
    EXPECT_EQ(planes->color_id, c.id) << c.color.debug_text();
    // The id stored with the planes must match the id derived from their colour space.
    EXPECT_EQ(planes->color_id, color_id(planes->color_space));
  }
}

TEST_F(FrameImportTest, MediaLayerColourValuesMapToTheColourSpace) {
  struct Case {
    media::MfColorInfo info;
    ColorSpace space;
  };
  using M = ColorMatrix;
  using P = ColorPrimaries;
  using T = ColorTransfer;
  // primaries, transfer, matrix, nominal range, 10-bit
  const Case cases[] = {
      {{0, 0, 0, 0, false}, {0, 0, M::Bt709, P::Bt709, T::Bt709}},
      {{2, 5, 1, 2, false}, {0, 0, M::Bt709, P::Bt709, T::Bt709}},
      {{3, 1, 2, 1, false}, {1, 0, M::Bt601, P::Bt601, T::Linear}},
      {{8, 7, 3, 0, false}, {0, 0, M::Bt601, P::Bt601, T::Srgb}},
      {{9, 12, 4, 2, true}, {0, 1, M::Bt2020, P::Bt2020, T::Bt2020}},
      {{9, 13, 5, 2, true}, {0, 1, M::Bt2020, P::Bt2020, T::Bt2020}},
      {{9, 15, 4, 2, true}, {0, 1, M::Bt2020, P::Bt2020, T::Pq}},
      {{9, 16, 4, 2, true}, {0, 1, M::Bt2020, P::Bt2020, T::Hlg}},
      {{10, 4, 6, 3, false}, {0, 0, M::Bt709, P::Bt709, T::Bt709}},  // values the table does not name
      {{2, 14, 99, 2, false}, {0, 0, M::Bt709, P::Bt709, T::Bt709}},
  };
  // In these cases the first two fields follow nominal range 1 and the 10-bit flag. Zero and
  // unnamed values fall back to BT.709, and transfers 12 and 13 both give BT.2020.
  for (const Case& c : cases) EXPECT_EQ(color_space_of(c.info), c.space) << c.info.debug_text();
}

// A still keeps its own plane sizes whatever is asked for. Half chroma rounds up: 301 × 171
// becomes 151 × 86. Stills always get id 1 and the fixed still colour space.
TEST_F(FrameImportTest, PhotosKeepTheirPlaneSizesAndAreFullRange709) {
  for (bool half : {true, false}) {
    const auto still = testing::make_still_frame(301, 171, half, testing::smooth_pattern(1));
    // The display size asked for does not change a photo's planes.
    auto planes = importer_->import(*still, 100, 100);
    ASSERT_TRUE(planes.ok()) << planes.error();
    EXPECT_EQ(planes->y->label(), "still-y");
    EXPECT_EQ(planes->cbcr->label(), "still-cbcr");
    EXPECT_EQ(planes->y->width(), 301u);
    EXPECT_EQ(planes->y->height(), 171u);
    EXPECT_EQ(planes->cbcr->width(), half ? 151u : 301u);
    EXPECT_EQ(planes->cbcr->height(), half ? 86u : 171u);
    EXPECT_EQ(planes->color_id, 1u);
    EXPECT_EQ(planes->color_space, kStillColorSpace);
    auto cbcr = gpu::read_pixels(*device_, *planes->cbcr);
    ASSERT_TRUE(cbcr.ok());
    // The chroma bytes must be uploaded unchanged.
    EXPECT_EQ(*cbcr, still->cbcr);
  }
}

TEST_F(FrameImportTest, RefusedFrames) {
  engine::StillFrame empty_still;
  media::MfCpuFrame empty_video;
  const auto video = make_video_frame(16, 16, testing::bt709_video(), testing::flat_pattern(0.5, 0.5, 0.5));
  // A plane shorter than its size says.
  auto truncated = make_video_frame(16, 16, testing::bt709_video(), testing::flat_pattern(0.5, 0.5, 0.5));
  // A 16 × 16 8-bit luma plane needs 256 bytes, so 100 bytes must fail with the exact count in the
  // message.
  truncated->y = media::FrameBytes(100);
  OtherStorage other;
  struct Case {
    const engine::FrameStorage* storage;
    std::uint32_t width, height;
    std::string error;
  };
  const Case cases[] = {
      {&empty_still, 10, 10, "still has zero dimensions"},
      {&empty_video, 10, 10, "frame has zero dimensions"},
      {video.get(), 0, 16, "frame has zero dimensions"},
      {&other, 16, 16,
       "frame storage is not an MfCpuFrame (got SomethingElse); the Windows importer only understands windows-mf "
       "frames"},
      {truncated.get(), 16, 16, "gpu: texture \"mf-y\": 100 bytes given, 256 needed"},
  };
  for (const Case& c : cases) {
    auto planes = importer_->import(*c.storage, c.width, c.height);
    ASSERT_FALSE(planes.ok());
    EXPECT_EQ(planes.error(), c.error);
  }
}

// The dummy planes are one R8 texel and one RG8 texel, both zero. Their views must point at the
// same textures.
TEST_F(FrameImportTest, DummyPlanesAreOneZeroTexelEach) {
  auto dummy = create_dummy_planes(*device_);
  ASSERT_TRUE(dummy.ok()) << dummy.error();
  EXPECT_EQ(dummy->y->label(), "dummy-y");
  EXPECT_EQ(dummy->cbcr->label(), "dummy-cbcr");
  EXPECT_EQ(dummy->y->format(), gpu::TextureFormat::R8);
  EXPECT_EQ(dummy->cbcr->format(), gpu::TextureFormat::RG8);
  auto y = gpu::read_pixels(*device_, *dummy->y);
  auto cbcr = gpu::read_pixels(*device_, *dummy->cbcr);
  ASSERT_TRUE(y.ok() && cbcr.ok());
  EXPECT_EQ(*y, std::vector<std::uint8_t>{0});
  EXPECT_EQ(*cbcr, (std::vector<std::uint8_t>{0, 0}));
  const PlaneViews views = make_plane_views(*dummy);
  EXPECT_EQ(views.y, dummy->y);
  EXPECT_EQ(views.cbcr, dummy->cbcr);
  EXPECT_TRUE(warn_if_no_16bit_norm(*device_));
}

}  // namespace
}  // namespace present
