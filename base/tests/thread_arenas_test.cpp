#include "base/thread_arenas.h"

#include <malloc.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// More threads than the C library's own arena limit (eight per core) could give arenas to.
int threads_past_the_default_limit() {
  cpu_set_t set;
  CPU_ZERO(&set);
  const int allowed = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  const int online = static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN));
  return 8 * std::max({allowed, online, 1}) + 8;
}

int arenas_in_use() {
  char* text = nullptr;
  size_t size = 0;
  FILE* out = ::open_memstream(&text, &size);
  if (out == nullptr) return -1;
  ::malloc_info(0, out);
  std::fclose(out);
  int heaps = 0;
  for (std::string_view rest(text, size); rest.find("<heap nr=") != std::string_view::npos; ++heaps) {
    rest.remove_prefix(rest.find("<heap nr=") + 1);
  }
  std::free(text);
  return heaps;
}

// Starts the threads, each allocating while all are alive, and ends the process with 0 when
// every one of them, and the main thread, had an arena of its own.
[[noreturn]] void allocate_on_many_threads(bool own_arenas) {
  if (own_arenas) base::give_each_thread_its_own_arena();
  const int count = threads_past_the_default_limit();
  std::latch allocated(count);
  std::latch done(1);
  std::vector<void*> blocks(count);
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) {
    threads.emplace_back([&, i] {
      blocks[i] = std::malloc(64);
      allocated.count_down();
      done.wait();
    });
  }
  allocated.wait();
  const int arenas = arenas_in_use();
  done.count_down();
  for (std::thread& t : threads) t.join();
  for (void* block : blocks) std::free(block);
  std::fprintf(stderr, "%d threads, %d arenas\n", count, arenas);
  std::_Exit(arenas >= count + 1 ? 0 : 1);
}

TEST(ThreadArenasDeathTest, EveryThreadAllocatesFromAnArenaOfItsOwn) {
  // A fresh process: the limit is fixed for good once more than eight arenas exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(allocate_on_many_threads(true), ::testing::ExitedWithCode(0), "arenas");
  // Without it the threads share arenas, the main thread's among them.
  EXPECT_EXIT(allocate_on_many_threads(false), ::testing::ExitedWithCode(1), "arenas");
}

// A limit the user set is kept: the threads share its two arenas.
TEST(ThreadArenasDeathTest, AnArenaLimitTheUserSetIsKept) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Setting {
    const char* variable;
    const char* value;
  };
  for (const Setting& setting :
       {Setting{"MALLOC_ARENA_MAX", "2"}, Setting{"GLIBC_TUNABLES", "glibc.malloc.arena_max=2"},
        Setting{"GLIBC_TUNABLES", "glibc.malloc.trim_threshold=1048576:glibc.malloc.arena_max=2"}}) {
    SCOPED_TRACE(std::string(setting.variable) + "=" + setting.value);
    // The test process is started again for the death test: the C library reads these at its start.
    ::setenv(setting.variable, setting.value, 1);
    EXPECT_EXIT(allocate_on_many_threads(true), ::testing::ExitedWithCode(1), " 2 arenas");
    ::unsetenv(setting.variable);
  }
}

}  // namespace
