#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "media-ffmpeg/codec_codes.h"
#include "media-ffmpeg/frame.h"
#include "media-ffmpeg/mf_error.h"

namespace media {
namespace {

TEST(MfError, DisplaysStatusOnlyWhenPresent) {
  struct Case {
    MfError error;
    const char* shown;
  } cases[] = {
      {{"plain message", std::nullopt}, "plain message"},
      {{"zero status", 0}, "zero status (os status 0)"},
      {{"ReadSample failed: boom", int32_t(0xC00D36B3)}, "ReadSample failed: boom (os status -1072875853)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.to_string(), c.shown);
}

TEST(MfError, FfmpegErrorCarriesTextAndCode) {
  const MfError e = ffmpeg_error("ReadSample failed", AVERROR_EOF);
  EXPECT_EQ(e.message, "ReadSample failed: End of file");
  EXPECT_EQ(e.status, AVERROR_EOF);
}

TEST(PixelFormat, DebugTextsAndSampleSizes) {
  struct Case {
    PixelFormat format;
    const char* text;
    int number;
    uint32_t bytes;
  } cases[] = {
      {PixelFormat::nv12(), "Nv12", 0, 1},
      {PixelFormat::nv12_full_range(), "Nv12FullRange", 1, 1},
      {PixelFormat::p010(), "P010", 2, 2},
      {PixelFormat::still_ycbcr8(), "StillYCbCr8", 3, 1},
      // YUY2 with its first character lowest is shown in decimal, not as characters.
      {PixelFormat::other(fourcc('Y', 'U', 'Y', '2')), "Other(844715353)", 4, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.format.debug_text(), c.text);
    EXPECT_EQ(c.format.number(), c.number);
    EXPECT_EQ(c.format.bytes_per_sample(), c.bytes) << c.text;
  }
}

TEST(MfColorInfo, DebugText) {
  const MfColorInfo c{9, 16, 4, 2, true};
  EXPECT_EQ(c.debug_text(), "MfColorInfo { primaries: 9, transfer: 16, matrix: 4, nominal_range: 2, is_10bit: true }");
}

class OtherStorage final : public FrameStorage {
 public:
  std::string_view type_name() const override { return "other-storage"; }
};

TEST(FrameStorage, DowncastGivesNothingForAnotherType) {
  std::shared_ptr<const FrameStorage> mf = std::make_shared<MfCpuFrame>();
  std::shared_ptr<const FrameStorage> other = std::make_shared<OtherStorage>();
  EXPECT_NE(mf->as<MfCpuFrame>(), nullptr);
  EXPECT_EQ(mf->type_name(), "MfCpuFrame");
  EXPECT_EQ(other->as<MfCpuFrame>(), nullptr);
  EXPECT_EQ(other->type_name(), "other-storage");
}

TEST(SecondsToTicks, RoundsAndClamps) {
  struct Case {
    double seconds;
    int64_t ticks;
  } cases[] = {
      {1.0, 10'000'000},
      {-1.0, -10'000'000},
      {0.00000004, 0},
      {0.00000006, 1},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {1e300, INT64_MAX},
      {-1e300, INT64_MIN},
      {std::numeric_limits<double>::infinity(), INT64_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(seconds_to_ticks(c.seconds), c.ticks) << c.seconds;
}

}  // namespace
}  // namespace media
