/*
 * Maps a whole regular file read-only and shared. The descriptor is closed right after mmap, since
 * the mapping lasts without it. The destructor unmaps the file, and release drops the resident
 * pages of a subrange.
 */
#include "base/file_mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "base/read_file.h"

namespace base {

FileMapping::~FileMapping() {
  if (data_ && size_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

void FileMapping::release(std::span<const std::uint8_t> range) const {
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(range.data());
  const auto end = start + range.size();
  const auto mapped = reinterpret_cast<std::uintptr_t>(data_);
  if (start < mapped || end > mapped + size_) return;
  // Only the pages wholly inside the range: its neighbours may still be needed.
  const std::uintptr_t first = (start + page - 1) & ~(page - 1);
  // With 4096-byte pages, the range [0x1100, 0x3100) gives first 0x2000 and last 0x3000, so
  // exactly one page is dropped.
  const std::uintptr_t last = end & ~(page - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

Result<FileMapping> map_file_read_only(const std::filesystem::path& path, std::string_view open_verb,
                                       std::string_view map_verb) {
  auto file = open_regular_file(path);
  if (!file) return make_error(fmt::format("{} {}: {}", open_verb, path.string(), file.error()));
  const int fd = file->release();
  const auto size = static_cast<std::size_t>(file->size());
  // An empty file gives the empty mapping without calling mmap, and its destructor then unmaps
  // nothing.
  if (size == 0) {
    ::close(fd);
    return FileMapping();
  }
  void* p = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  // errno is saved before close, because close may overwrite it.
  const int e = errno;
  ::close(fd);
  if (p == MAP_FAILED) return make_error(fmt::format("{} {}: {}", map_verb, path.string(), std::strerror(e)));
  return FileMapping(static_cast<const std::uint8_t*>(p), size);
}

}  // namespace base
