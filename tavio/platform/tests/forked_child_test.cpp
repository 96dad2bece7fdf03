#include "tavio/platform/forked_child.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tavio/platform/process.h"

namespace tavio::platform {
namespace {
namespace forked_child_test {

namespace fs = std::filesystem;

// What a copy made by fork() finds of three descriptors, as bits of its exit status: 1 when the
// first is open, 2 the second, 4 the third.
int open_in_copy(int a, int b, int c) {
  const pid_t copy = ::fork();
  if (copy == 0) {
    int open = 0;
    if (::fcntl(a, F_GETFD) != -1) open |= 1;
    if (::fcntl(b, F_GETFD) != -1) open |= 2;
    if (::fcntl(c, F_GETFD) != -1) open |= 4;
    ::_exit(open);
  }
  int status = 0;
  ::waitpid(copy, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A marked descriptor is closed in a copy (but still open here); one unmarked again is kept.
TEST(ForkedChild, MarkedDescriptorsAreClosedInACopyOnly) {
  const int a = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int b = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int c = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_TRUE(close_in_forked_children(a));
  ASSERT_TRUE(close_in_forked_children(b));
  EXPECT_EQ(open_in_copy(a, b, c), 4);
  keep_in_forked_children(b);
  EXPECT_EQ(open_in_copy(a, b, c), 2 | 4);
  EXPECT_NE(::fcntl(a, F_GETFD), -1);
  keep_in_forked_children(a);
  EXPECT_EQ(open_in_copy(a, b, c), 1 | 2 | 4);
  ::close(a);
  ::close(b);
  ::close(c);
}

// While it lives, this test process takes over the processes left by the processes it made, so
// that it can see how they end.
struct Subreaper {
  Subreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~Subreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
};

// The signal that ended a process taken over from an ended parent, waited for up to 10 s; 0 when
// it ended otherwise, -1 when it still runs.
int end_signal_of(pid_t orphan) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  while (::waitpid(orphan, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// A lock a process holds is free once that process ends, though a copy of it (a message box
// waiting for its button) had it too: closed in the copy as it starts when marked, else gone with
// the copy, which ends with its process; the next run can then sweep what the lock guarded.
TEST(ForkedChild, ALockEndsWithItsProcessWhateverBecomesOfItsCopy) {
  struct LockCase {
    const char* what;
    bool marked;
    bool copies_end_with_it;
  };
  for (const LockCase& c : {LockCase{"marked, the copy lives on", true, false},
                            LockCase{"unmarked, the copy ends with its process", false, true}}) {
    SCOPED_TRACE(c.what);
    const fs::path lock = fs::temp_directory_path() / ("tavio-forked-lock-" + std::to_string(::getpid()));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    Subreaper subreaper;
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
      const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (::flock(fd, LOCK_EX | LOCK_NB) != 0) ::_exit(1);
      if (c.marked && !close_in_forked_children(fd)) ::_exit(3);
      if (c.copies_end_with_it) end_forked_children_with_this_process();
      if (::fork() == 0) {
        // A marked descriptor was closed before fork() returned here, so it reports only now.
        const pid_t copy = ::getpid();
        [[maybe_unused]] const ssize_t n = ::write(ready[1], &copy, sizeof copy);
        for (;;) ::pause();
      }
      for (;;) ::pause();
    }
    ::close(ready[1]);
    pid_t copy = -1;
    ASSERT_EQ(::read(ready[0], &copy, sizeof copy), static_cast<ssize_t>(sizeof copy));
    ::close(ready[0]);
    const int mine = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_NE(::flock(mine, LOCK_EX | LOCK_NB), 0) << "held while its process runs";

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    if (c.copies_end_with_it) {
      EXPECT_EQ(end_signal_of(copy), SIGKILL);
    } else {
      EXPECT_EQ(::waitpid(copy, nullptr, WNOHANG), 0) << "the copy lives on";
    }
    EXPECT_EQ(::flock(mine, LOCK_EX | LOCK_NB), 0);
    ::kill(copy, SIGKILL);
    ::waitpid(copy, nullptr, 0);
    ::close(mine);
    fs::remove(lock);
  }
}

// A helper the process waits for (a dialog, from a thread of its own) ends with it; a program
// started for the user lives on.
TEST(ForkedChild, AWaitedHelperEndsWithItsProcessAStartedProgramLivesOn) {
  const fs::path dir = fs::temp_directory_path() / ("tavio-forked-helpers-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Each writes its process id, then becomes a long sleep of the same id.
  const auto helper = [&](const char* name) {
    return std::vector<std::string>{"sh", "-c", "echo $$ > \"$0.tmp\" && mv \"$0.tmp\" \"$0\" && exec sleep 60",
                                    (dir / name).string()};
  };
  Subreaper subreaper;
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    end_forked_children_with_this_process();
    std::thread([&] { (void)run_process(helper("waited")); }).detach();
    if (!start_process(helper("started")).ok()) ::_exit(1);
    for (;;) ::pause();
  }
  const auto pid_in = [&](const char* name) {
    pid_t pid = -1;
    for (int i = 0; i < 1000 && pid < 0; ++i) {
      std::ifstream(dir / name) >> pid;
      if (pid < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pid;
  };
  const pid_t waited = pid_in("waited");
  const pid_t started = pid_in("started");
  ASSERT_GT(waited, 0);
  ASSERT_GT(started, 0);

  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_EQ(end_signal_of(waited), SIGKILL);
  EXPECT_EQ(::waitpid(started, nullptr, WNOHANG), 0) << "the started program lives on";
  ::kill(waited, SIGKILL);
  ::kill(started, SIGKILL);
  ::waitpid(started, nullptr, 0);
  fs::remove_all(dir);
}

}  // namespace forked_child_test
}  // namespace
}  // namespace tavio::platform
