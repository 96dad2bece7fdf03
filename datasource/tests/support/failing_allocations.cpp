/*
 * Replaces the global operator new and delete so a test can make this thread's allocations fail on
 * cue. Each entry point goes through allocate, which counts while armed and returns null for the
 * chosen allocation and for those the mode fails after it. Otherwise it takes memory from malloc,
 * which the deletes free. The arming functions reset the thread's state before setting it, and
 * stop_failing_allocations disarms it and reports the count.
 */
#include "datasource/tests/support/failing_allocations.h"

#include <limits.h>
#include <sys/stat.h>

#include <cstdlib>
#include <new>
#include <string>

namespace test_support {
namespace {

// Per thread: a thread the operation starts (or the test harness runs) allocates as it would.
struct FailingAllocations {
  bool counting = false;
  bool failed = false;
  bool every = false;  // after the first failure, small allocations fail too
  std::uint64_t counted = 0;
  std::uint64_t fail_at = 0;
  // The file whose replacement starts the counting (its path, and the file it named if any),
  // when the counting waits for one.
  char replaced_path[PATH_MAX] = {};
  bool existed = false;
  struct stat replaced {};
};
// Thread-local, so allocations on other threads are neither counted nor failed.
thread_local FailingAllocations failing_allocations;

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void* allocate(std::size_t size) {
  FailingAllocations& state = failing_allocations;
  if (state.replaced_path[0] != '\0') {
    struct stat now {};
    // Counting starts once the path names a file that did not exist at arming, or one with another
    // device or inode than the one recorded then.
    if (::stat(state.replaced_path, &now) == 0 && !(state.existed && same_file(now, state.replaced))) {
      state.replaced_path[0] = '\0';
      state.counting = true;
    }
  }
  if (state.counting) {
    // The counter advances on every counted allocation, failed or not. With fail_at 3, allocations
    // 0 to 2 succeed and 3 fails. After that a 100-byte one succeeds and a 20000-byte one fails,
    // unless every is set.
    const bool fail = state.counted++ == state.fail_at || (state.failed && (state.every || size >= kLargeBlock));
    if (fail) {
      state.failed = true;
      return nullptr;
    }
  }
  // Size 0 asks for 1 byte, so a null result is not mistaken for an empty allocation.
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void fail_allocations_from(std::uint64_t fail_at) {
  failing_allocations = {};
  failing_allocations.counting = true;
  failing_allocations.fail_at = fail_at;
}

void fail_every_allocation_from(std::uint64_t fail_at) {
  fail_allocations_from(fail_at);
  failing_allocations.every = true;
}

void fail_allocations_after_replacing(const std::filesystem::path& path, std::uint64_t fail_at) {
  failing_allocations = {};
  failing_allocations.fail_at = fail_at;
  const std::string& name = path.native();
  // A path too long for the buffer leaves the state reset, and counting never starts.
  if (name.size() >= sizeof failing_allocations.replaced_path) return;
  failing_allocations.existed = ::stat(name.c_str(), &failing_allocations.replaced) == 0;
  name.copy(failing_allocations.replaced_path, name.size());
  failing_allocations.replaced_path[name.size()] = '\0';
}

// Clearing the path also keeps a later replacement from starting the count.
std::uint64_t stop_failing_allocations() {
  failing_allocations.counting = false;
  failing_allocations.replaced_path[0] = '\0';
  return failing_allocations.counted;
}

bool allocation_failed() { return failing_allocations.failed; }

}  // namespace test_support

void* operator new(std::size_t size) {
  if (void* p = test_support::allocate(size)) return p;
  throw std::bad_alloc();
}
// Routed through the scalar form so that a failure throws std::bad_alloc.
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return test_support::allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return test_support::allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
