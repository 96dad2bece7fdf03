/*
 * Raw POSIX writes to standard output that report their outcome as a value. The two public writers
 * differ only in what they do with a failure: exit with the code exit_code_after_output gives, or
 * log it once and go on.
 */
#include "tavio/app/core/standard_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "base/log.h"

namespace tavio {

void ignore_broken_pipe_signal() { std::signal(SIGPIPE, SIG_IGN); }

void open_missing_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    // Only a descriptor that fcntl reports as not open (EBADF) is replaced; any other error leaves
    // it alone.
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: this one, as the ones below it are open by now. Kept across exec,
    // as a standard stream is.
    const int null = ::open("/dev/null", O_RDWR);
    // If open fails, the descriptor stays closed; when open returns this very number, nothing
    // needs moving.
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

StdoutWrite try_write_stdout(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
    // A short write keeps the rest for another try; e.g. 10 bytes written of 25 leaves 15.
    if (written > 0) {
      text.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EPIPE) return {StdoutWrite::Outcome::ClosedPipe, std::strerror(EPIPE)};
    // A return of 0 with bytes left also counts as failure, so the loop cannot spin.
    return {StdoutWrite::Outcome::Failed, written < 0 ? std::strerror(errno) : "nothing was written"};
  }
  return {};
}

int exit_code_after_output(const StdoutWrite& write, int code) {
  switch (write.outcome) {
    case StdoutWrite::Outcome::Written:
      return code;
    case StdoutWrite::Outcome::ClosedPipe:
      return 0;
    case StdoutWrite::Outcome::Failed:
      break;
  }
  const std::string line = "error: failed writing to stdout: " + write.reason + "\n";
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
  return 1;
}

void write_stdout_or_exit(std::string_view text) {
  const StdoutWrite write = try_write_stdout(text);
  if (write.outcome != StdoutWrite::Outcome::Written) std::exit(exit_code_after_output(write, 0));
}

void write_stdout(std::string_view text) {
  static std::atomic<bool> failure_said{false};
  const StdoutWrite write = try_write_stdout(text);
  // The exchange lets only the first failing call, across threads, log; each later failure returns
  // here quietly.
  if (write.outcome == StdoutWrite::Outcome::Written || failure_said.exchange(true)) return;
  base::log("tavio", "standard output cannot be written ({}): the lines for it are dropped", write.reason);
}

}  // namespace tavio
