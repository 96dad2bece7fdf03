#pragma once
// Allocations made to fail, as in a process that runs out of memory part way through an
// operation: from arm() on, the allocations of this thread through operator new are counted;
// the one numbered `fail_at` (from 0) fails, and after it every one of kLargeBlock bytes or more
// does too, while smaller ones still succeed (an allocator that has only scraps left), or every
// one of them fails.
// Replaces the program's operator new and delete: a test binary that includes this file's
// source links them in.

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace test_support {

inline constexpr std::size_t kLargeBlock = 16 * 1024;

// Starts counting this thread's allocations, failing the one numbered `fail_at` and the large
// ones after it; UINT64_MAX fails none and only counts.
void fail_allocations_from(std::uint64_t fail_at);
// The same, failing every allocation after that one too, as where no memory is left at all.
void fail_every_allocation_from(std::uint64_t fail_at);
// The same, counting only from the first allocation after the file at `path` was replaced (its
// name taken by another file, or by a first one): for what follows a save's replace.
void fail_allocations_after_replacing(const std::filesystem::path& path, std::uint64_t fail_at);
// Stops failing and counting; the number of allocations counted since fail_allocations_from.
std::uint64_t stop_failing_allocations();
// Whether an allocation failed since the last fail_allocations_from.
bool allocation_failed();

}  // namespace test_support
