#pragma once
// Failures caught at the top of a thread's body go to one reporter (the crash-report client,
// once the program has started it), so that a thread that dies quietly is still known.

#include <functional>
#include <string_view>

namespace base {

using ThreadFailureReporter = std::function<void(std::string_view thread_name, std::string_view what)>;

// Replaces the reporter (none: failures are only logged by their threads).
void set_thread_failure_reporter(ThreadFailureReporter reporter);

// Hands a caught failure to the reporter; does nothing without one. Safe from any thread.
void report_thread_failure(std::string_view thread_name, std::string_view what);

}  // namespace base
