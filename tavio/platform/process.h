#pragma once
// Running a helper program with an argument vector: no shell ever reads the arguments, so
// texts such as file names and titles cannot change what runs.

#include <sys/types.h>

#include <string>
#include <vector>

#include "base/result.h"

namespace tavio::platform {

struct ProcessOutput {
  int exit_code = -1;  // the program's exit status; 128 + signal number when a signal ended it
  std::string out;     // everything it wrote to standard output
  std::string err;     // everything it wrote to standard error
};

// Runs `argv[0]` (looked up in PATH) with `argv`, standard input from /dev/null, and waits for
// it. An error when it cannot be started. Made by fork(), so it ends with this process once
// `end_forked_children_with_this_process` was called.
base::Result<ProcessOutput> run_process(const std::vector<std::string>& argv);

// Starts `argv[0]` (looked up in PATH) with `argv` and does not wait for it: standard input
// and output go to /dev/null, and a thread of its own collects its exit. It lives on after
// this process. An error when it cannot be started.
base::Result<pid_t> start_process(const std::vector<std::string>& argv);

}  // namespace tavio::platform
