#include "tavio/platform/quit_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavio::platform {
namespace {
namespace quit_signals_test {

constexpr int kQuit[] = {SIGTERM, SIGINT, SIGHUP};

bool all_handled_by_default() {
  for (const int signal : kQuit) {
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    if (now.sa_handler != SIG_DFL) return false;
  }
  return true;
}

// The steps of one signal's case, in a process of its own (handlers belong to the process);
// the step that failed as the exit status. Passing, the process ends by the second signal.
[[noreturn]] void run_case(int signal) {
  install_quit_signal_handlers();
  // A copy made by fork() (a message box's) has the system's handling.
  const pid_t copy = ::fork();
  if (copy == 0) ::_exit(all_handled_by_default() ? 0 : 1);
  int status = 0;
  ::waitpid(copy, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ::_exit(2);
  if (all_handled_by_default()) ::_exit(3);
  // The signal is noted, not acted on, and taken once.
  ::raise(signal);
  if (take_quit_signal() != signal) ::_exit(4);
  if (take_quit_signal()) ::_exit(5);
  // The second signal, whichever it is, ends the process as it would without the handling.
  if (!all_handled_by_default()) ::_exit(6);
  ::raise(SIGTERM);
  ::_exit(7);
}

TEST(QuitSignals, NotedOnceThenTheSecondEndsTheProcess) {
  for (const int signal : kQuit) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) run_case(signal);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
        << signal_name(signal) << ": failed at step " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
}

}  // namespace quit_signals_test
}  // namespace
}  // namespace tavio::platform
