#pragma once
// A piece of a test run in a child process of its own, for work that may block for good (a
// dialog nobody answers): the test waits for its answer within a bound, and the child and
// everything it started (zenity, say) are killed as one process group when the bound passes
// or the job is dropped.

#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

namespace tavio::platform::testing {

class ChildJob {
 public:
  // Starts `job` in the child; what it returns is the answer, its error stream is kept.
  explicit ChildJob(const std::function<std::string()>& job)
      : log_(std::filesystem::temp_directory_path() / ("tavio-child-job-" + std::to_string(::getpid()) + "-" +
                                                       std::to_string(++count()) + ".log")) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      ::close(fds[0]);
      if (std::freopen(log_.c_str(), "w", stderr) == nullptr) ::_exit(3);
      const std::string answer = job();
      std::size_t done = 0;
      while (done < answer.size()) {
        const ssize_t n = ::write(fds[1], answer.data() + done, answer.size() - done);
        if (n <= 0) ::_exit(4);
        done += static_cast<std::size_t>(n);
      }
      ::_exit(0);
    }
    ::close(fds[1]);
    if (pid_ < 0) {
      ::close(fds[0]);
      return;
    }
    ::setpgid(pid_, pid_);
    answer_fd_ = fds[0];
  }
  ~ChildJob() {
    end();
    if (answer_fd_ >= 0) ::close(answer_fd_);
    std::error_code ignored;
    std::filesystem::remove(log_, ignored);
  }
  ChildJob(const ChildJob&) = delete;
  ChildJob& operator=(const ChildJob&) = delete;

  // The job's answer, or none when the child did not end within `limit` (it is then killed).
  std::optional<std::string> wait(std::chrono::milliseconds limit) {
    if (answer_fd_ < 0) return std::nullopt;
    const auto end_at = std::chrono::steady_clock::now() + limit;
    std::string answer;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_at - std::chrono::steady_clock::now());
      pollfd fd{answer_fd_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) != 1) {
        end();
        return std::nullopt;
      }
      char buffer[4096];
      const ssize_t n = ::read(answer_fd_, buffer, sizeof buffer);
      if (n <= 0) break;  // the child closed its end: done
      answer.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    const bool clean = ::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    pid_ = -1;
    if (!clean) return std::nullopt;
    return answer;
  }

  // Whether the child is still at work (has not ended).
  bool running() const {
    if (answer_fd_ < 0) return false;
    pollfd fd{answer_fd_, POLLIN, 0};
    return ::poll(&fd, 1, 0) == 0;
  }

  // What the child wrote to its error stream so far.
  std::string said() const {
    std::ifstream in(log_);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

 private:
  static int& count() {
    static int n = 0;
    return n;
  }
  void end() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  std::filesystem::path log_;
  pid_t pid_ = -1;
  int answer_fd_ = -1;
};

}  // namespace tavio::platform::testing
