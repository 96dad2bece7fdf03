#include "tavio/platform/quit_signals.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <iterator>
#include <fmt/format.h>
#include <mutex>

namespace tavio::platform {
namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The signal received and not yet taken, 0 when none. Lock-free, so the handler may set it.
std::atomic<int> g_received{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Which of the quit signals have the handler: one that the caller set to be ignored (as nohup
// does for SIGHUP, or a shell for SIGINT in a program it starts in the background) is left so.
// Written once before any handler is installed.
bool g_handled[std::size(kQuitSignals)] = {};

// The handled signals back to the system's handling.
void default_handling() {
  for (std::size_t i = 0; i < std::size(kQuitSignals); ++i) {
    if (g_handled[i]) ::signal(kQuitSignals[i], SIG_DFL);
  }
}

// Notes the signal, then gives the handled ones their system handling back, so that a second one
// ends the process even when the run cannot get to its end (a message box waiting for its button).
void on_quit_signal(int signal) {
  g_received.store(signal);
  default_handling();
}

bool ignored_by_the_caller(int signal) {
  struct sigaction inherited {};
  return ::sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN;
}

}  // namespace

void install_quit_signal_handlers() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    // A copy made by fork() (a box's) has no loop to look at the note, and must end on these
    // signals as any process does.
    ::pthread_atfork(nullptr, nullptr, default_handling);
    for (std::size_t i = 0; i < std::size(kQuitSignals); ++i) g_handled[i] = !ignored_by_the_caller(kQuitSignals[i]);
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kQuitSignals); ++i) {
      if (g_handled[i]) ::sigaction(kQuitSignals[i], &action, nullptr);
    }
  });
}

std::optional<int> take_quit_signal() {
  const int signal = g_received.exchange(0);
  if (signal == 0) return std::nullopt;
  return signal;
}

std::string signal_name(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return fmt::format("signal {}", signal);
  }
}

}  // namespace tavio::platform
