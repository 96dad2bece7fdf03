#pragma once
// Writing the program's own output (the version and build-number lines, the usage-reporting
// line, the reports) to standard output. A reader that has gone away (a closed pipe, as with
// `| head`) ends the process quietly with code 0; any other write failure prints
// "error: failed writing to stdout: " and the reason on standard error and ends it with code 1.

#include <string>
#include <string_view>

namespace tavio {

// Makes a closed pipe a write error instead of a fatal signal; run once at start.
void ignore_broken_pipe_signal();

struct StdoutWrite {
  enum class Outcome { Written, ClosedPipe, Failed } outcome = Outcome::Written;
  std::string reason;  // why it failed
};

// Writes all of `text` (unbuffered) and says how it went; never ends the process.
StdoutWrite try_write_stdout(std::string_view text);

// The exit code a run gets for how its output went: 0 for a closed pipe; for any other
// failure the error line goes to standard error and the code is 1; `code` when written.
int exit_code_after_output(const StdoutWrite& write, int code);

// Writes all of `text`; returns only when every byte was written, else ends the process by
// the rule above.
void write_stdout(std::string_view text);

}  // namespace tavio
