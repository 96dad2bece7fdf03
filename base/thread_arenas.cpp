#include "base/thread_arenas.h"

#include <malloc.h>

#include <cstdlib>
#include <string_view>

namespace base {

namespace {

// Each arena reserves address space and commits what it uses; a thread that ends leaves its
// arena to the next thread made, so the arenas in use follow the threads alive at once.
constexpr int kArenaLimit = 4096;

bool set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// Whether the C library's tunables (colon-separated "name=value" items) name an arena limit.
bool tunables_limit_arenas() {
  const char* value = std::getenv("GLIBC_TUNABLES");
  if (value == nullptr) return false;
  std::string_view rest(value);
  while (!rest.empty()) {
    const std::size_t end = rest.find(':');
    if (rest.substr(0, end).starts_with("glibc.malloc.arena_max=")) return true;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace

void give_each_thread_its_own_arena() {
  // A limit the user set is theirs to keep (a small one saves memory on a small machine).
  if (set("MALLOC_ARENA_MAX") || tunables_limit_arenas()) return;
  ::mallopt(M_ARENA_MAX, kArenaLimit);
}

}  // namespace base
