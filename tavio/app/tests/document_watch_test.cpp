// The document watch without a window: real files in a scratch folder and a real watch thread,
// with the burst timing on a clock the test moves.

#include "tavio/app/core/document_watch.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tavio/app/tests/support/another_user.h"
#include "tavio/app/tests/support/watched_folder.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;
using testing::FakeClock;
using testing::WatchedFolder;

FileStamp stamp(std::uint64_t inode, std::int64_t size, std::int64_t nanoseconds) {
  return FileStamp{{1, inode, size, 100, nanoseconds}};
}

TEST(FileStampCompare, ChangedAndDiffers) {
  const FileStamp a = stamp(1, 10, 0);
  const FileStamp b = stamp(1, 10, 5);  // the same file, rewritten
  const FileStamp c = stamp(2, 10, 0);  // another file renamed into place
  struct Case {
    std::optional<FileStamp> first;
    std::optional<FileStamp> second;
    std::optional<FileStamp> candidate;
    bool differs;
  };
  const Case cases[] = {
      {a, std::nullopt, a, false},  {a, std::nullopt, b, true},           {a, b, b, false},
      {a, b, c, true},              {std::nullopt, std::nullopt, a, true}, {std::nullopt, a, a, false},
      {a, b, std::nullopt, false},  {std::nullopt, std::nullopt, std::nullopt, false},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(FileStamp::differs(test.first, test.second, test.candidate), test.differs);
    if (test.candidate) {
      EXPECT_EQ(FileStamp::changed(test.first, test.second, *test.candidate), test.differs);
    }
  }
}

TEST(FileStampOf, TellsVersionsApartFromTheNameAlone) {
  WatchedFolder dir("tavio-stamp");
  dir.write("race.tvd3", "one");
  const auto first = file_stamp_of(dir.file("race.tvd3"));
  ASSERT_TRUE(first);
  EXPECT_EQ(file_stamp_of(dir.file("race.tvd3")), first);
  EXPECT_EQ(first->size, 3);
  // An editor's save: a new file renamed over the old one, same size, same time.
  dir.write("new.tmp", "two");
  fs::last_write_time(dir.file("new.tmp"), fs::last_write_time(dir.file("race.tvd3")));
  fs::rename(dir.file("new.tmp"), dir.file("race.tvd3"));
  const auto renamed = file_stamp_of(dir.file("race.tvd3"));
  ASSERT_TRUE(renamed);
  EXPECT_NE(renamed, first);
  EXPECT_EQ(renamed->modified_seconds, first->modified_seconds);
  // Missing, or a link to nothing.
  EXPECT_FALSE(file_stamp_of(dir.file("missing.tvd3")));
  fs::create_symlink(dir.file("gone"), dir.file("link.tvd3"));
  EXPECT_FALSE(file_stamp_of(dir.file("link.tvd3")));
  // A named pipe in the document's place is stamped without waiting for a writer.
  ASSERT_EQ(::mkfifo(dir.file("pipe.tvd3").c_str(), 0600), 0);
  EXPECT_TRUE(file_stamp_of(dir.file("pipe.tvd3")));
  // With no descriptor left to open it by, the file is stamped all the same.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const struct rlimit none = {0, 0};
    ::_exit(::setrlimit(RLIMIT_NOFILE, &none) == 0 && file_stamp_of(dir.file("race.tvd3")) == renamed ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Another user's version, readable by that user alone, has a stamp too; something that stands
// where this user may not look is an error, not "nothing there".
TEST(FileStampOf, NeedsNoReadPermissionAndTellsAnUnexaminedFileFromNone) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another user takes root";
  WatchedFolder dir("tavio-stamp-private");
  dir.write("race.tvd3", "theirs");
  ASSERT_TRUE(testing::make_private_to_owner(dir.file("race.tvd3")));
  fs::create_directory(dir.file("locked"));
  dir.write("locked/race.tvd3", "hidden");
  fs::permissions(dir.folder(), fs::perms::all);
  fs::permissions(dir.file("locked"), fs::perms::owner_all);
  const auto as_owner = file_stamp_of(dir.file("race.tvd3"));
  ASSERT_TRUE(as_owner);

  testing::FileAccessAsStranger stranger;
  ASSERT_TRUE(stranger.active());
  EXPECT_FALSE(std::ifstream(dir.file("race.tvd3")).is_open());
  EXPECT_EQ(file_stamp_of(dir.file("race.tvd3")), as_owner);
  const auto unexamined = examined_file_stamp(dir.file("locked/race.tvd3"));
  ASSERT_FALSE(unexamined.ok());
  EXPECT_EQ(unexamined.error(), dir.file("locked/race.tvd3").string() + ": Permission denied");
  const auto missing = examined_file_stamp(dir.file("missing.tvd3"));
  ASSERT_TRUE(missing.ok()) << missing.error();
  EXPECT_FALSE(*missing);
}

class DocumentWatchTest : public ::testing::Test {
 protected:
  DocumentWatchTest() : dir_("tavio-docwatch") { dir_.write("race.tvd3", "version 1"); }

  // Changes the file named and notes the watch's events at the clock's time.
  void change_at(DocumentWatch& watch, const std::string& name, double seconds) {
    dir_.write(name, "version at " + std::to_string(seconds));
    ASSERT_TRUE(WatchedFolder::await_events(watch));
    ASSERT_TRUE(take_watch_events(watch, clock_.after(seconds)));
  }

  WatchedFolder dir_;
  FakeClock clock_;
};

TEST_F(DocumentWatchTest, ArmingRecordsTheFileAsItIsNow) {
  auto watch = start_document_watch(dir_.file("race.tvd3"));
  ASSERT_TRUE(watch);
  EXPECT_EQ(watch->recorded_stamp, file_stamp_of(dir_.file("race.tvd3")));
  EXPECT_FALSE(watch->seen_stamp);
  EXPECT_FALSE(watch->first_event);
  EXPECT_FALSE(watch->adopt_stamp);
  EXPECT_FALSE(start_document_watch(dir_.file("no-folder/race.tvd3")));
}

TEST_F(DocumentWatchTest, BurstsSettleAfterAQuietSpellOrFiveSecondsAfterTheirStart) {
  struct Case {
    const char* what;
    std::vector<double> events;
    double not_yet;
    double settled;
  };
  const Case cases[] = {
      {"one change", {0.0}, 0.749, 0.75},
      {"ten changes 0.5 s apart", {0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 4.5}, 4.999, 5.0},
      {"a 3 s burst", {0.0, 0.25, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0}, 3.749, 3.75},
  };
  for (const Case& test : cases) {
    auto watch = start_document_watch(dir_.file("race.tvd3"));
    ASSERT_TRUE(watch);
    EXPECT_FALSE(burst_settled(*watch, clock_.after(100)));
    for (double at : test.events) change_at(*watch, "race.tvd3", at);
    EXPECT_EQ(watch->first_event, clock_.after(test.events.front())) << test.what;
    EXPECT_FALSE(burst_settled(*watch, clock_.after(test.not_yet))) << test.what;
    EXPECT_TRUE(burst_settled(*watch, clock_.after(test.settled))) << test.what;
  }
}

TEST_F(DocumentWatchTest, OnlyANewVersionOfTheDocumentIsToBeAskedAbout) {
  auto watch = start_document_watch(dir_.file("race.tvd3"));
  ASSERT_TRUE(watch);
  const auto loaded = watch->recorded_stamp;

  // Other files of the folder change: the document is the version it was.
  change_at(*watch, "other.txt", 0);
  EXPECT_FALSE(settle_burst(*watch));
  EXPECT_FALSE(watch->first_event);
  EXPECT_FALSE(watch->last_event);

  // The document is rewritten: asked once about that version.
  change_at(*watch, "race.tvd3", 1);
  const auto rewritten = settle_burst(*watch);
  ASSERT_TRUE(rewritten);
  EXPECT_EQ(rewritten, file_stamp_of(dir_.file("race.tvd3")));
  EXPECT_EQ(watch->seen_stamp, rewritten);
  EXPECT_EQ(watch->recorded_stamp, loaded);
  change_at(*watch, "other.txt", 2);
  EXPECT_FALSE(settle_burst(*watch));

  // Deleted: nothing can be read, nothing is asked, the burst is forgotten.
  fs::remove(dir_.file("race.tvd3"));
  ASSERT_TRUE(WatchedFolder::await_events(*watch));
  ASSERT_TRUE(take_watch_events(*watch, clock_.after(3)));
  EXPECT_FALSE(settle_burst(*watch));
  EXPECT_FALSE(watch->first_event);

  // A new file written in its place is a new version.
  change_at(*watch, "race.tvd3", 4);
  EXPECT_TRUE(settle_burst(*watch));
}

TEST_F(DocumentWatchTest, AWatchWithoutARecordedStampTakesTheFirstItCanRead) {
  fs::remove(dir_.file("race.tvd3"));
  auto watch = start_document_watch(dir_.file("race.tvd3"));
  ASSERT_TRUE(watch);
  EXPECT_FALSE(watch->recorded_stamp);
  change_at(*watch, "race.tvd3", 0);
  EXPECT_FALSE(settle_burst(*watch));
  EXPECT_EQ(watch->recorded_stamp, file_stamp_of(dir_.file("race.tvd3")));
}

TEST_F(DocumentWatchTest, KeepingAVersionCarriesTheStampsAndLooksAgainWhenTheFileChangedMeanwhile) {
  auto old = start_document_watch(dir_.file("race.tvd3"));
  ASSERT_TRUE(old);
  change_at(*old, "race.tvd3", 0);
  const auto kept = settle_burst(*old);
  ASSERT_TRUE(kept);

  // Nothing changed while the question was open: the fresh watch waits for events.
  auto quiet = start_document_watch(dir_.file("race.tvd3"));
  ASSERT_TRUE(quiet);
  carry_kept_version(*quiet, *old, *kept, clock_.after(10));
  EXPECT_EQ(quiet->recorded_stamp, old->recorded_stamp);
  EXPECT_EQ(quiet->seen_stamp, kept);
  EXPECT_EQ(quiet->kept_stamp, kept);
  EXPECT_FALSE(old->kept_stamp);
  EXPECT_FALSE(quiet->first_event);

  // The file changed again while the question was open: looked at 0.75 s after the answer.
  dir_.write("race.tvd3", "version 3, written while asking");
  auto busy = start_document_watch(dir_.file("race.tvd3"));
  ASSERT_TRUE(busy);
  carry_kept_version(*busy, *old, *kept, clock_.after(10));
  EXPECT_EQ(busy->first_event, clock_.after(10));
  EXPECT_FALSE(burst_settled(*busy, clock_.after(10.7)));
  EXPECT_TRUE(burst_settled(*busy, clock_.after(10.75)));
  EXPECT_EQ(settle_burst(*busy), file_stamp_of(dir_.file("race.tvd3")));
}

TEST_F(DocumentWatchTest, AReloadThatCannotStampCarriesTheStampsAndAdoptsTheLoaders) {
  const FileStamp recorded = stamp(1, 10, 0);
  const FileStamp seen = stamp(1, 10, 5);
  const FileStamp loaded = stamp(1, 12, 9);
  DocumentWatch old;
  old.recorded_stamp = recorded;
  old.seen_stamp = seen;
  old.kept_stamp = seen;
  DocumentWatch fresh;
  carry_stamps_over_reload(fresh, old);
  EXPECT_EQ(fresh.recorded_stamp, recorded);
  EXPECT_EQ(fresh.seen_stamp, seen);
  EXPECT_EQ(fresh.kept_stamp, seen);
  EXPECT_TRUE(fresh.adopt_stamp);
  adopt_loader_stamp(fresh, loaded);
  EXPECT_EQ(fresh.recorded_stamp, loaded);
  EXPECT_FALSE(fresh.seen_stamp);
  EXPECT_FALSE(fresh.kept_stamp);
  EXPECT_FALSE(fresh.adopt_stamp);

  // Without a recorded stamp to carry there is nothing to replace: the first stamp the watch
  // reads itself becomes the recorded one.
  DocumentWatch unstamped;
  DocumentWatch after;
  carry_stamps_over_reload(after, unstamped);
  EXPECT_FALSE(after.adopt_stamp);
  adopt_loader_stamp(after, loaded);
  EXPECT_FALSE(after.recorded_stamp);
}

TEST_F(DocumentWatchTest, ADocumentInTheCurrentFolderWatchesIt) {
  const fs::path before = fs::current_path();
  fs::current_path(dir_.folder());
  auto watch = start_document_watch("race.tvd3");
  fs::current_path(before);
  ASSERT_TRUE(watch);
  EXPECT_TRUE(watch->recorded_stamp);
  change_at(*watch, "race.tvd3", 0);
  EXPECT_TRUE(watch->first_event);
}

}  // namespace
}  // namespace tavio
