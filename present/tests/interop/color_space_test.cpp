/*
 * Checks how a ColorSpace (range, depth, matrix, primaries, transfer) packs into a numeric
 * color_id. Also checks the text form that shows those fields with that id, and how frame storage
 * is described, either as plane sizes followed by that text or as unknown.
 */
#include <gtest/gtest.h>

#include "engine/still/still_frame.h"
#include "media-ffmpeg/mf_cpu_frame.h"
#include "present/interop/color_space.h"
#include "present/interop/frame_storage_text.h"

namespace present {
namespace {

// Read from the table: full range adds 1, matrix 601 adds 2 and 2020 adds 4, HLG adds 0x10 and PQ
// 0x20, and depth 1 adds 0x40. Primaries and the other transfers add nothing. P010 PQ 2020 video
// range is 0x40 + 0x20 + 4 = 0x64.
TEST(ColorSpaceTest, PackedCodes) {
  const struct {
    const char* name;
    ColorSpace space;
    std::uint32_t id;
  } cases[] = {
      {"709 video-range SDR 8-bit", {0, 0, ColorMatrix::Bt709, ColorPrimaries::Bt709, ColorTransfer::Bt709}, 0},
      {"709 full range", {1, 0, ColorMatrix::Bt709, ColorPrimaries::Bt709, ColorTransfer::Bt709}, 1},
      {"photo", kStillColorSpace, 1},
      {"601 matrix", {0, 0, ColorMatrix::Bt601, ColorPrimaries::Bt601, ColorTransfer::Bt709}, 2},
      {"P010 PQ 2020 video range", {0, 1, ColorMatrix::Bt2020, ColorPrimaries::Bt2020, ColorTransfer::Pq}, 0x64},
      {"HLG is class 1", {0, 1, ColorMatrix::Bt2020, ColorPrimaries::Bt2020, ColorTransfer::Hlg}, 0x54},
      {"2020 SDR transfer is class 0", {1, 0, ColorMatrix::Bt2020, ColorPrimaries::Bt709, ColorTransfer::Bt2020}, 5},
      {"linear is class 0", {0, 0, ColorMatrix::Bt709, ColorPrimaries::Bt709, ColorTransfer::Linear}, 0},
      {"primaries do not enter", {0, 0, ColorMatrix::Bt709, ColorPrimaries::Bt2020, ColorTransfer::Bt709}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(color_id(c.space), c.id) << c.name;
}

// The id in the text is decimal. 601 HLG video 8-bit is 0x10 + 2 = 18, and PQ 2020 at depth 1 is
// 0x64 = 100.
TEST(ColorSpaceTest, TextForm) {
  EXPECT_EQ(color_space_text(kStillColorSpace),
            "matrix=709 primaries=709 transfer=sRGB range=full depth=8 (color_id=1)");
  EXPECT_EQ(color_space_text({0, 1, ColorMatrix::Bt2020, ColorPrimaries::Bt2020, ColorTransfer::Pq}),
            "matrix=2020 primaries=2020 transfer=PQ range=video depth=10 (color_id=100)");
  EXPECT_EQ(color_space_text({0, 0, ColorMatrix::Bt601, ColorPrimaries::Bt601, ColorTransfer::Hlg}),
            "matrix=601 primaries=601 transfer=HLG range=video depth=8 (color_id=18)");
  EXPECT_EQ(color_space_text({1, 0, ColorMatrix::Bt709, ColorPrimaries::Bt709, ColorTransfer::Linear}),
            "matrix=709 primaries=709 transfer=Linear range=full depth=8 (color_id=1)");
  EXPECT_EQ(color_space_text({0, 0, ColorMatrix::Bt709, ColorPrimaries::Bt709, ColorTransfer::Bt2020}),
            "matrix=709 primaries=709 transfer=2020 range=video depth=8 (color_id=0)");
}

// Odd luma size 1279x719 with chroma at half rounded up, 640x360. A default MfCpuFrame has no
// known colour space.
TEST(FrameStorageTextTest, PhotoAndVideo) {
  engine::StillFrame still;
  still.width = 1279;
  still.height = 719;
  still.chroma_width = 640;
  still.chroma_height = 360;
  EXPECT_EQ(describe_frame_storage(still),
            "still 1279x719 Y + 640x360 CbCr -> matrix=709 primaries=709 transfer=sRGB range=full depth=8 "
            "(color_id=1)");
  EXPECT_EQ(describe_frame_storage(media::MfCpuFrame{}), "color space unknown (MfCpuFrame storage)");
}

}  // namespace
}  // namespace present
