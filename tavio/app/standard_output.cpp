/*
 * Writes straight to the standard-output descriptor and retries partial and interrupted writes.
 * Because SIGPIPE is ignored, a vanished reader shows up as EPIPE, which ends the process with
 * code 0.
 */
#include "tavio/app/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tavio {

void ignore_broken_pipe_signal() { std::signal(SIGPIPE, SIG_IGN); }

void write_stdout(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
    if (written > 0) {
      text.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EPIPE) std::exit(0);
    // A zero return with no error also counts as a failure, because looping on it would never
    // finish.
    const std::string reason = written < 0 ? std::strerror(errno) : "nothing was written";
    const std::string line = "error: failed writing to stdout: " + reason + "\n";
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
    std::exit(1);
  }
}

}  // namespace tavio
