#include "present/media_window/file_existence_cache.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "present/tests/support/counting_file_system.h"

namespace present {
namespace {

using namespace std::chrono_literals;
using Instant = FileExistenceCache::Instant;

const Instant kStart = Instant{} + 100s;

TEST(FileExistenceCache, AnAnswerIsKeptForASecondThenAskedAgain) {
  testing::CountingFileSystem disk;
  disk.files = {"/media/a.mp4"};
  FileExistenceCache cache(disk);
  EXPECT_FALSE(cache.refresh(kStart));
  EXPECT_TRUE(cache.exists("/media/a.mp4"));
  EXPECT_FALSE(cache.exists("/media/b.mp4"));
  EXPECT_EQ(disk.asked, 2u);

  // b.mp4 appears and a.mp4 goes: the kept answers hold for a second.
  disk.files = {"/media/b.mp4"};
  EXPECT_FALSE(cache.refresh(kStart + 999ms));
  EXPECT_TRUE(cache.exists("/media/a.mp4"));
  EXPECT_FALSE(cache.exists("/media/b.mp4"));
  EXPECT_EQ(disk.asked, 2u);

  EXPECT_TRUE(cache.refresh(kStart + 1s));
  EXPECT_EQ(disk.asked, 4u);
  EXPECT_FALSE(cache.exists("/media/a.mp4"));
  EXPECT_TRUE(cache.exists("/media/b.mp4"));
  // Asked again without a change: nothing to report.
  EXPECT_FALSE(cache.refresh(kStart + 2s));
  EXPECT_EQ(disk.asked, 6u);
}

// While the window is drawn, a pass asks again about a bounded number of due answers, oldest
// first; answers kept longer than three seconds are all asked at once.
TEST(FileExistenceCache, APassAsksAgainAboutABoundedNumberOfDueAnswers) {
  testing::CountingFileSystem disk;
  FileExistenceCache cache(disk);
  cache.refresh(kStart);
  const std::size_t files = 3 * FileExistenceCache::kRechecksPerPass;
  auto path = [](std::size_t i) { return fmt::format("/media/{:03}.mp4", i); };
  for (std::size_t i = 0; i < files; ++i) cache.exists(path(i));
  ASSERT_EQ(disk.asked, files);

  // The last file appears; the first pass after a second asks about the oldest ones only.
  disk.files = {path(files - 1)};
  disk.asked = 0;
  EXPECT_FALSE(cache.refresh(kStart + 1500ms));
  EXPECT_EQ(disk.asked, FileExistenceCache::kRechecksPerPass);
  EXPECT_FALSE(cache.refresh(kStart + 1516ms));
  EXPECT_EQ(disk.asked, 2 * FileExistenceCache::kRechecksPerPass);
  EXPECT_FALSE(cache.exists(path(files - 1)));
  EXPECT_TRUE(cache.refresh(kStart + 1532ms));
  EXPECT_EQ(disk.asked, files);
  EXPECT_TRUE(cache.exists(path(files - 1)));
  EXPECT_FALSE(cache.refresh(kStart + 1548ms));
  EXPECT_EQ(disk.asked, files);

  // After a pause longer than three seconds, the first pass asks about everything.
  disk.files.clear();
  disk.asked = 0;
  EXPECT_TRUE(cache.refresh(kStart + 5s));
  EXPECT_EQ(disk.asked, files);
  EXPECT_FALSE(cache.exists(path(files - 1)));
}

TEST(FileExistenceCache, OnlyTheAnswersStillAskedForAreKept) {
  testing::CountingFileSystem disk;
  FileExistenceCache cache(disk);
  cache.refresh(kStart);
  cache.exists("/media/a.mp4");
  cache.exists("/media/b.mp4");
  cache.forget_unasked();
  EXPECT_EQ(cache.kept(), 2u);
  cache.exists("/media/b.mp4");
  cache.forget_unasked();
  EXPECT_EQ(cache.kept(), 1u);
  disk.asked = 0;
  cache.exists("/media/b.mp4");
  EXPECT_EQ(disk.asked, 0u);
  cache.exists("/media/a.mp4");
  EXPECT_EQ(disk.asked, 1u);

  cache.forget_all();
  EXPECT_EQ(cache.kept(), 0u);
  cache.exists("/media/b.mp4");
  EXPECT_EQ(disk.asked, 2u);
}

}  // namespace
}  // namespace present
