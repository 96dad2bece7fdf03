#include "tavio/platform/forked_child.h"

#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

#include <array>
#include <atomic>
#include <mutex>

namespace tavio::platform {
namespace {

// Slots of marked descriptors, each holding the descriptor plus one (0: free). Atomics, since
// the copy's handler reads them without any lock: the copy may start while another thread of
// this process holds one.
std::array<std::atomic<int>, 16> g_marked{};

// Runs in the copy, right after fork(): close() is safe there. The marks go too: they named
// the original's descriptors, and a copy of the copy must not close what took their numbers.
void close_marked_in_child() {
  for (auto& slot : g_marked) {
    const int marked = slot.exchange(0, std::memory_order_relaxed);
    if (marked > 0) ::close(marked - 1);
  }
}

// The process that forks, noted just before each fork(): the copy's parent unless it has ended.
std::atomic<pid_t> g_forking_process{0};

void note_forking_process() { g_forking_process.store(::getpid(), std::memory_order_relaxed); }

// Runs in the copy. SIGKILL: nothing the copy took over from this process (a handler, an ignored
// or blocked signal) keeps it from ending.
void end_with_forking_process() {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != g_forking_process.load(std::memory_order_relaxed)) ::_exit(1);
}

}  // namespace

void end_forked_children_with_this_process() {
  static std::once_flag registered;
  std::call_once(registered, [] { ::pthread_atfork(note_forking_process, nullptr, end_with_forking_process); });
}

bool close_in_forked_children(int fd) {
  static std::once_flag registered;
  std::call_once(registered, [] { ::pthread_atfork(nullptr, nullptr, close_marked_in_child); });
  if (fd < 0) return false;
  for (auto& slot : g_marked) {
    int free_slot = 0;
    if (slot.compare_exchange_strong(free_slot, fd + 1)) return true;
  }
  return false;
}

void keep_in_forked_children(int fd) {
  for (auto& slot : g_marked) {
    int marked = fd + 1;
    if (slot.compare_exchange_strong(marked, 0)) return;
  }
}

}  // namespace tavio::platform
