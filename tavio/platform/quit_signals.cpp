#include "tavio/platform/quit_signals.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <fmt/format.h>
#include <mutex>

namespace tavio::platform {
namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The signal received and not yet taken, 0 when none. Lock-free, so the handler may set it.
std::atomic<int> g_received{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Notes the signal, then gives all three their system handling back, so that a second one ends
// the process even when the run cannot get to its end (a message box waiting for its button).
void on_quit_signal(int signal) {
  g_received.store(signal);
  for (const int quit : kQuitSignals) ::signal(quit, SIG_DFL);
}

// Runs in a copy made by fork(): a box's copy has no loop to look at the note, and must end
// on these signals as any process does.
void default_handling_in_child() {
  for (const int signal : kQuitSignals) ::signal(signal, SIG_DFL);
}

}  // namespace

void install_quit_signal_handlers() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    ::pthread_atfork(nullptr, nullptr, default_handling_in_child);
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : kQuitSignals) ::sigaction(signal, &action, nullptr);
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
