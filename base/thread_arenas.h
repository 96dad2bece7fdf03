#pragma once
// The allocator's arenas, one per thread. The C library shares a fixed number of arenas (eight
// per core the process may run on) among all threads, the main thread's among them; a worker
// that is preempted while it holds its arena's lock, with a few dozen decoder threads runnable on
// two cores, then stalls every other thread of that arena for as long as it waits for a core: the
// UI thread stood in `malloc` for up to a quarter of a second after a media edit. With a limit
// far above the threads the program runs, every thread that allocates gets an arena of its own,
// or one that an ended thread left, and none ever shares the main thread's. A limit the user
// set (MALLOC_ARENA_MAX, or glibc.malloc.arena_max in GLIBC_TUNABLES) is left as it is.
//
// The C library fixes its limit for good once more than eight arenas exist, so this is called
// first thing in `main`, before other threads allocate.

namespace base {

void give_each_thread_its_own_arena();

}  // namespace base
