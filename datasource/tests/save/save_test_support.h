#pragma once
// Helpers of the save tests: reading files whole, listing a folder, dating a file back, running
// a checker program with an argument vector or part of a test in a child process, and the save's
// system calls as a test wants them.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "datasource/zip/file_ops.h"

namespace save_testing {

inline std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_all(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::set<std::string> entries_of(const std::filesystem::path& folder) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) out.insert(e.path().filename().string());
  return out;
}

// What saves left of themselves in the folder: the names of their temporary files.
inline std::set<std::string> temporary_files_in(const std::filesystem::path& folder) {
  std::set<std::string> found;
  for (const std::string& name : entries_of(folder)) {
    if (name.find(".orvansave-") != std::string::npos) found.insert(name);
  }
  return found;
}

// Dates a file (not through a link) a minute back, as a leftover of a save killed a while ago;
// false when that failed.
inline bool age(const std::filesystem::path& path) {
  const struct timespec times[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
  return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// The program's exit status (-1 when it could not run), its output discarded.
inline int run_program(const std::vector<std::string>& args) {
  // The child's own stdout and stderr are replaced: what this process still buffers is written
  // once, by it.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// What a child process made of part of a test: whether it came back from it, and the text it
// gave back.
struct ChildReport {
  bool finished = false;
  std::string text;
};

// Runs `body` in a child process of its own, for what would change the test process for good (a
// limit on its memory or its descriptors) or end it (a save that aborts); the child ends with it.
inline ChildReport run_in_child(const std::function<std::string()>& body) {
  std::fflush(stdout);
  std::fflush(stderr);
  int fds[2];
  if (::pipe(fds) != 0) return {false, "no pipe"};
  const pid_t pid = ::fork();
  if (pid < 0) return {false, "no child"};
  if (pid == 0) {
    ::close(fds[0]);
    std::string text;
    try {
      text = body();
    } catch (const std::exception& e) {
      text = std::string("threw ") + e.what();
    }
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  ChildReport report;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    report.text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return {false, "lost the child"};
  report.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (WIFSIGNALED(status)) report.text += " (ended by signal " + std::to_string(WTERMSIG(status)) + ")";
  return report;
}

// The save's system calls as a test wants them: copies between files refused as between two file
// systems (their bytes are then read and written a piece at a time) or made `copy_limit` bytes a
// call at the most; `at_first_copy`, another program's doing, run once the first copy call was
// made; and no waiting for the storage device where `sync` is off (a killed process is no power
// loss, and large files are then written quickly).
class TestFileOps : public datasource::FileOps {
 public:
  bool refuse_copies = false;
  std::uint64_t copy_limit = UINT64_MAX;
  mutable std::function<void()> at_first_copy;
  bool sync = true;

  ssize_t copy_range(int from_fd, std::uint64_t from_offset, int to_fd, std::size_t size) const override {
    const auto most = static_cast<std::size_t>(std::min<std::uint64_t>(size, copy_limit));
    const ssize_t n = refuse_copies ? -EXDEV : FileOps::copy_range(from_fd, from_offset, to_fd, most);
    if (at_first_copy) std::exchange(at_first_copy, nullptr)();
    return n;
  }
  int fsync(int fd) const override { return sync ? FileOps::fsync(fd) : 0; }
};

}  // namespace save_testing
