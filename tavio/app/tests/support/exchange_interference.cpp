/*
 * Counts this process's renameat2 exchanges and runs the test's hook before each; the constructor
 * resets the count and installs the hook, and the destructor removes it.
 */
#include "tavio/app/tests/support/exchange_interference.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <utility>

namespace tavio::testing {
namespace {

std::function<void(int)> g_act;
std::atomic<int> g_exchanges{0};

}  // namespace

ExchangeInterference::ExchangeInterference(std::function<void(int)> act) {
  g_exchanges = 0;
  g_act = std::move(act);
}

ExchangeInterference::~ExchangeInterference() { g_act = nullptr; }

int ExchangeInterference::exchanges() const { return g_exchanges; }

}  // namespace tavio::testing

// Defined with C linkage here, it answers the binary's renameat2 calls and forwards them unchanged
// through the raw system call.
extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) noexcept {
  if ((flags & RENAME_EXCHANGE) != 0 && tavio::testing::g_act) {
    tavio::testing::g_act(++tavio::testing::g_exchanges);
  }
  return static_cast<int>(::syscall(SYS_renameat2, from_dir, from, to_dir, to, flags));
}
