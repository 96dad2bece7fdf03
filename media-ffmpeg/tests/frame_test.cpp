/*
 * Unit checks for small media pieces: error text built from an FFmpeg status, colour-info debug
 * text, downcasting frame storage by its type, the block pool behind FrameBytes, and the
 * conversion from seconds to ticks.
 */
#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

#include "media-ffmpeg/ffmpeg_error.h"
#include "media-ffmpeg/mf_cpu_frame.h"

extern "C" {
#include <libavutil/error.h>
}

namespace media {
namespace {

TEST(FfmpegError, CarriesTextAndCode) {
  // ffmpeg_error joins the caller's text with the library's wording for the code, and keeps the
  // code itself as the status.
  const MfError e = ffmpeg_error("ReadSample failed", AVERROR_EOF);
  EXPECT_EQ(e.message, "ReadSample failed: End of file");
  EXPECT_EQ(e.status, AVERROR_EOF);
  EXPECT_EQ(e.display(), "ReadSample failed: End of file (os status -541478725)");
}

TEST(MfColorInfo, DebugText) {
  // Fields in the order primaries, transfer, matrix, nominal_range, is_10bit, as the expected text
  // shows.
  const MfColorInfo c{9, 16, 4, 2, true};
  EXPECT_EQ(c.debug_text(), "MfColorInfo { primaries: 9, transfer: 16, matrix: 4, nominal_range: 2, is_10bit: true }");
}

// A second FrameStorage subtype, so that storage_as has a wrong type to reject.
class OtherStorage final : public FrameStorage {
 public:
  std::string_view type_name() const override { return "other-storage"; }
};

TEST(MfCpuFrame, DowncastGivesNothingForAnotherType) {
  std::shared_ptr<const FrameStorage> mf = std::make_shared<MfCpuFrame>();
  std::shared_ptr<const FrameStorage> other = std::make_shared<OtherStorage>();
  EXPECT_NE(engine::storage_as<MfCpuFrame>(mf), nullptr);
  EXPECT_EQ(mf->type_name(), "MfCpuFrame");
  // storage_as returns null for a storage of another type rather than failing.
  EXPECT_EQ(engine::storage_as<MfCpuFrame>(other), nullptr);
  EXPECT_EQ(other->type_name(), "other-storage");
}

TEST(FrameBytesPool, ReleasedBlocksAreTakenAgain) {
  // Blocks of 1024 bytes with at most 2 kept free; a third take still succeeds, so the limit
  // bounds only the free list.
  auto pool = FrameBytesPool::create(1024, 2);
  FrameBytes a = pool->take(), b = pool->take(), c = pool->take();
  EXPECT_EQ(a.size(), 1024u);
  const uint8_t* first = a.data();
  // Assigning an empty FrameBytes gives the block back to the pool, and the next take hands out
  // the same memory.
  a = FrameBytes();
  EXPECT_EQ(pool->free_blocks(), 1u);
  FrameBytes again = pool->take();
  EXPECT_EQ(again.data(), first);
  EXPECT_EQ(pool->free_blocks(), 0u);
  // No more than two are kept.
  again = FrameBytes();
  // Three blocks come back but only two stay free, so the third is released.
  b = FrameBytes();
  c = FrameBytes();
  EXPECT_EQ(pool->free_blocks(), 2u);
}

TEST(FrameBytesPool, BlocksOutliveTheirOwnerAndComeBackFromOtherThreads) {
  std::vector<FrameBytes> blocks;
  std::weak_ptr<FrameBytesPool> watch;
  {
    auto pool = FrameBytesPool::create(64, 8);
    watch = pool;
    for (int i = 0; i < 8; ++i) blocks.push_back(pool->take());
  }
  // Each outstanding block holds a reference to its pool, so the pool outlives the scope that
  // created it.
  EXPECT_FALSE(watch.expired());  // its blocks keep the pool
  // Clearing the blocks on another thread drops the last references, and the pool is freed there.
  std::thread releaser([&] { blocks.clear(); });
  releaser.join();
  EXPECT_TRUE(watch.expired());
}

// One second is 10,000,000 ticks, so a tick is 100 ns: 4e-8 s is 0.4 tick and rounds to 0, while
// 6e-8 s is 0.6 and rounds to 1. NaN gives 0, and out-of-range values saturate.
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
