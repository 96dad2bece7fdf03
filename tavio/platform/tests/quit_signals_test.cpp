#include "tavio/platform/quit_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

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
  // As a program started normally has them, whatever the test runner was started with.
  for (const int quit : kQuit) ::signal(quit, SIG_DFL);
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

// The signals the kernel says this process ignores: the "SigIgn" mask of /proc/self/status, as a
// user would look at it.
unsigned long long ignored_mask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigIgn:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
  }
  return 0;
}

bool ignored(int signal) { return (ignored_mask() >> (signal - 1)) & 1; }

bool handled_by_default(int signal) {
  struct sigaction now {};
  ::sigaction(signal, nullptr, &now);
  return now.sa_handler == SIG_DFL;
}

// Started with SIGHUP and SIGINT ignored, as nohup and a shell's background job start a program:
// both stay ignored, in the process and in its copies, before and after another signal was noted.
[[noreturn]] void run_ignored_case() {
  ::signal(SIGHUP, SIG_IGN);
  ::signal(SIGINT, SIG_IGN);
  install_quit_signal_handlers();
  if (!ignored(SIGHUP) || !ignored(SIGINT)) ::_exit(2);
  ::raise(SIGHUP);
  ::raise(SIGINT);
  if (take_quit_signal()) ::_exit(3);
  const pid_t copy = ::fork();
  if (copy == 0) ::_exit(ignored(SIGHUP) && ignored(SIGINT) && handled_by_default(SIGTERM) ? 0 : 1);
  int status = 0;
  ::waitpid(copy, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ::_exit(4);
  // SIGTERM, not ignored, is still noted, and gives back only its own handling.
  ::raise(SIGTERM);
  if (take_quit_signal() != SIGTERM) ::_exit(5);
  if (!ignored(SIGHUP) || !ignored(SIGINT) || !handled_by_default(SIGTERM)) ::_exit(6);
  ::raise(SIGHUP);
  ::raise(SIGTERM);
  ::_exit(7);
}

TEST(QuitSignals, ASignalTheCallerIgnoresStaysIgnored) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) run_ignored_case();
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
      << "failed at step " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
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
