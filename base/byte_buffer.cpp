/*
 * Narrows a range inward to whole 2 MiB pages and gives only those to madvise as a huge-page hint.
 */
#include "base/byte_buffer.h"

#include <sys/mman.h>

namespace base {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

}  // namespace

void advise_huge_pages(void* data, std::size_t size) {
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  // For example, start 0x201000 with size 4 MiB gives first 0x400000 and last 0x600000, so one
  // huge page is advised.
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (start + size) & ~(kHugePage - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace base
