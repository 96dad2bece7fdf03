// The folder watch on real folders: which changes it reports, that a burst of any size is read
// as one batch, that a quiet folder costs no wake-ups, and that stopping leaves no thread.

#include "tavio/platform/folder_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tavio/platform/tests/support/process_threads.h"

namespace tavio::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tavio::testing::switches_of;
using tavio::testing::threads_named;

// Gives each test an empty folder of its own under the temp folder, named by process id and test
// name, and removes it afterwards.
class FolderWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("tavio-folder-watch-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left by an earlier run with the same name before the test starts.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  void write(const fs::path& path, const std::string& text) {
    // trunc makes a rewrite replace the text, so each call leaves exactly the given text.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }

  // Whether an event arrives within `limit`.
  static bool event_within(FolderWatch& watch, std::chrono::milliseconds limit) {
    FolderChanged change;
    // Any status but Received, such as a timeout, counts as no event.
    return watch.events().recv_for(change, limit) == base::RecvStatus::Received;
  }

  // Takes every event waiting now.
  static void drain(FolderWatch& watch) {
    // Empties the queue so the next check sees only changes made after it.
    while (watch.events().try_recv()) {
    }
  }

  fs::path folder_;
};

TEST(FolderOf, IsTheParentOrTheCurrentFolder) {
  struct Case {
    const char* path;
    const char* folder;
  };
  // A bare name gives ".", and a file in the root gives "/".
  const Case cases[] = {
      {"D/race.tvd3", "D"}, {"race.tvd3", "."}, {"/race.tvd3", "/"}, {"/a/b/race.tvd3", "/a/b"}, {"./race.tvd3", "."}};
  for (const Case& c : cases) EXPECT_EQ(folder_of(c.path), fs::path(c.folder)) << c.path;
}

TEST_F(FolderWatchTest, MissingFolderIsNotWatchedAndLeavesNoThread) {
  // The watch is given the document's path and watches its folder; a folder that does not exist
  // gives nullptr and no thread is started.
  EXPECT_EQ(watch_document_folder(folder_ / "missing" / "race.tvd3"), nullptr);
  EXPECT_EQ(threads_named("orvan-docwatch"), 0u);
}

TEST_F(FolderWatchTest, ReportsEveryKindOfChangeToAFileOfTheFolder) {
  const fs::path file = folder_ / "race.tvd3";
  write(file, "one");
  struct Change {
    const char* what;
    void (*make)(const fs::path& folder);
  };
  const Change changes[] = {
      {"write", [](const fs::path& f) { std::ofstream(f / "race.tvd3", std::ios::app) << "more"; }},
      {"create", [](const fs::path& f) { std::ofstream(f / "other.txt") << "x"; }},
      {"rename over", [](const fs::path& f) {
         std::ofstream(f / "new.tmp") << "new";
         fs::rename(f / "new.tmp", f / "race.tvd3");
       }},
      {"permissions", [](const fs::path& f) { fs::permissions(f / "race.tvd3", fs::perms::owner_read | fs::perms::owner_write); }},
      {"delete", [](const fs::path& f) { fs::remove(f / "other.txt"); }},
  };
  auto watch = watch_document_folder(folder_ / "race.tvd3");
  ASSERT_NE(watch, nullptr);
  // Exactly one named watch thread runs while the watch lives.
  EXPECT_EQ(threads_named("orvan-docwatch"), 1u);
  for (const Change& change : changes) {
    change.make(folder_);
    EXPECT_TRUE(event_within(*watch, 5s)) << change.what;
    // The pause and drain let the rest of one change's events arrive and go, so they cannot stand
    // in for the next change's event.
    std::this_thread::sleep_for(50ms);
    drain(*watch);
  }
}

TEST_F(FolderWatchTest, ChangesInsideASubfolderAreNotReported) {
  fs::create_directories(folder_ / "sub");
  auto watch = watch_document_folder(folder_ / "race.tvd3");
  ASSERT_NE(watch, nullptr);
  write(folder_ / "sub" / "inner.txt", "x");
  // Only entries directly in the folder are watched: 300 ms of silence after a write one level
  // down, then an event for a file beside the document.
  EXPECT_FALSE(event_within(*watch, 300ms));
  write(folder_ / "outer.txt", "x");
  EXPECT_TRUE(event_within(*watch, 5s));
}

TEST_F(FolderWatchTest, QuietFolderCostsNoWakeUpsAndStoppingEndsTheThreadAtOnce) {
  auto watch = watch_document_folder(folder_ / "race.tvd3");
  ASSERT_NE(watch, nullptr);
  ASSERT_EQ(threads_named("orvan-docwatch"), 1u);
  const std::size_t threads_watching = tavio::testing::process_threads().size();
  const std::uint64_t before = switches_of("orvan-docwatch");
  std::this_thread::sleep_for(1s);
  // Over one idle second the watch thread is switched in at most four times, so it blocks rather
  // than polling.
  EXPECT_LE(switches_of("orvan-docwatch") - before, 4u);
  watch.reset();
  EXPECT_EQ(threads_named("orvan-docwatch"), 0u);
  // Checked with no pause: the thread is gone by the time reset returns, and the process has
  // exactly one thread fewer.
  EXPECT_EQ(tavio::testing::process_threads().size(), threads_watching - 1);
}

TEST_F(FolderWatchTest, ABurstLargerThanOneReadIsTakenAsOneBatch) {
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_GE(::inotify_add_watch(fd, folder_.c_str(), IN_CREATE | IN_CLOSE_WRITE), 0);
  // On a non-blocking descriptor with nothing queued the call reports None rather than blocking.
  EXPECT_EQ(take_pending_changes(fd), PendingChanges::None);
  // Each event carries the file's name: 300 long names need several 4096-byte reads.
  for (int i = 0; i < 300; ++i) write(folder_ / (std::string(40, 'n') + std::to_string(i)), "");
  // Each write makes a create and a close-after-write event, about 600 in all, yet one call
  // reports Some and leaves nothing for the next.
  EXPECT_EQ(take_pending_changes(fd), PendingChanges::Some);
  EXPECT_EQ(take_pending_changes(fd), PendingChanges::None);
  ::close(fd);
}

TEST_F(FolderWatchTest, AnOverflowedQueueIsOneBatchAndTheWatchGoesOn) {
  std::ifstream limit_file("/proc/sys/fs/inotify/max_queued_events");
  long limit = 0;
  limit_file >> limit;
  // An unreadable limit stays 0 and skips too; above 40000 the loops below would take too long.
  if (limit <= 0 || limit > 40000) GTEST_SKIP() << "the event queue is too long to overflow quickly: " << limit;
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_GE(::inotify_add_watch(fd, folder_.c_str(), IN_ATTRIB), 0);
  // Alternating between two files, since repeats of one event are merged in the queue.
  write(folder_ / "a", "");
  write(folder_ / "b", "");
  // From 0 through limit is limit + 1 touches, one more than the queue holds; a null time list
  // sets both times to now, which is an attribute change.
  for (long i = 0; i <= limit; ++i) ::utimensat(AT_FDCWD, (folder_ / (i % 2 ? "a" : "b")).c_str(), nullptr, 0);
  // The overflow and everything queued before it are one batch; the next call finds nothing.
  EXPECT_EQ(take_pending_changes(fd), PendingChanges::Some);
  EXPECT_EQ(take_pending_changes(fd), PendingChanges::None);
  ::close(fd);

  // The watch thread reads an overflow like any batch and keeps watching.
  auto watch = watch_document_folder(folder_ / "race.tvd3");
  ASSERT_NE(watch, nullptr);
  for (long i = 0; i <= limit + 10; ++i) ::utimensat(AT_FDCWD, (folder_ / (i % 2 ? "a" : "b")).c_str(), nullptr, 0);
  EXPECT_TRUE(event_within(*watch, 5s));
  // The pause and drain clear the overflow's batch so the final check sees only the write of c,
  // which shows the thread still reads.
  std::this_thread::sleep_for(100ms);
  drain(*watch);
  write(folder_ / "c", "x");
  EXPECT_TRUE(event_within(*watch, 5s));
}

}  // namespace
}  // namespace tavio::platform
