#pragma once
// Writing the program's own output (the version and build-number lines, the usage-reporting
// line, the document report) to standard output. A reader that has gone away (a closed pipe,
// as with `| head`) ends the process quietly with code 0; any other write failure prints
// "error: failed writing to stdout: " and the reason on standard error and ends it with code 1.

#include <string_view>

namespace tavio {

// Makes a closed pipe a write error instead of a fatal signal; run once at start.
void ignore_broken_pipe_signal();

// Writes all of `text` (unbuffered); returns only when every byte was written.
void write_stdout(std::string_view text);

}  // namespace tavio
