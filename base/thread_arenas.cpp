#include "base/thread_arenas.h"

#include <malloc.h>

namespace base {

namespace {

// Each arena reserves address space and commits what it uses; a thread that ends leaves its
// arena to the next thread made, so the arenas in use follow the threads alive at once.
constexpr int kArenaLimit = 4096;

}  // namespace

void give_each_thread_its_own_arena() { ::mallopt(M_ARENA_MAX, kArenaLimit); }

}  // namespace base
