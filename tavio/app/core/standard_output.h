#pragma once
// Writing the program's own output to standard output. Two kinds of caller, two calls:
// - the command-line modes whose whole job is their output (the version and build-number lines,
//   the usage-reporting line, the "--dump" report) end when it cannot be written: a reader that
//   has gone away (a closed pipe, as with `| head`) ends the process quietly with code 0; any
//   other write failure prints "error: failed writing to stdout: " and the reason on standard
//   error and ends it with code 1;
// - the running program's lines (the export results) are dropped when they cannot be written:
//   a broken terminal or a full disk must not end a run that holds unsaved edits.

#include <string>
#include <string_view>

namespace tavio {

// Makes a closed pipe a write error instead of a fatal signal; run once at start.
void ignore_broken_pipe_signal();

// Opens /dev/null on each of standard input, output and error that is closed, so that no file
// or socket opened later takes its number (lines meant for standard output would be written
// into a lock file). Run first at start, before anything opens a file.
void open_missing_standard_streams();

struct StdoutWrite {
  enum class Outcome { Written, ClosedPipe, Failed } outcome = Outcome::Written;
  std::string reason;  // why it failed
};

// Writes all of `text` (unbuffered) and says how it went; never ends the process.
StdoutWrite try_write_stdout(std::string_view text);

// The exit code a run gets for how its output went: 0 for a closed pipe; for any other
// failure the error line goes to standard error and the code is 1; `code` when written.
int exit_code_after_output(const StdoutWrite& write, int code);

// For the command-line modes whose output is their job: returns only when every byte of `text`
// was written, else ends the process by the rule above.
void write_stdout_or_exit(std::string_view text);

// For the running program's lines: writes `text`, or drops it when it cannot be written. The
// first failure is said once on standard error (when that can be written); every later line is
// tried again (a full disk may have room by then) and dropped quietly when it fails too.
void write_stdout(std::string_view text);

}  // namespace tavio
