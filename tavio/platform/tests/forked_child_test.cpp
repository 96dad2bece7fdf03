#include "tavio/platform/forked_child.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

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

// A lock held on a marked descriptor ends with the process that took it, even while a copy of
// that process lives on.
TEST(ForkedChild, ALockEndsWithItsProcessNotWithItsCopy) {
  const fs::path lock = fs::temp_directory_path() / ("tavio-forked-lock-" + std::to_string(::getpid()));
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) ::_exit(1);
    if (!close_in_forked_children(fd)) ::_exit(3);
    if (::fork() == 0) {
      // A message box waiting for its button. Its descriptors were closed before fork()
      // returned here, so it reports only now.
      const pid_t copy = ::getpid();
      [[maybe_unused]] const ssize_t n = ::write(ready[1], &copy, sizeof copy);
      ::pause();
      ::_exit(0);
    }
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  pid_t copy = -1;
  ASSERT_EQ(::read(ready[0], &copy, sizeof copy), static_cast<ssize_t>(sizeof copy));
  ::close(ready[0]);
  const int mine = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_NE(::flock(mine, LOCK_EX | LOCK_NB), 0) << "held while its process runs";

  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_EQ(::kill(copy, 0), 0) << "the copy lives on";
  EXPECT_EQ(::flock(mine, LOCK_EX | LOCK_NB), 0);
  ::kill(copy, SIGKILL);
  ::close(mine);
  fs::remove(lock);
}

}  // namespace forked_child_test
}  // namespace
}  // namespace tavio::platform
