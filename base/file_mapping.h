#pragma once
// A read-only memory mapping of a whole file. Reading a mapped page that no longer lies inside
// the file (the file was shortened after mapping) raises SIGBUS, so only files this process
// writes and keeps to itself are mapped: the column store's files and its copy of an opened
// document. Files that others may change are read with read() or pread().

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "base/result.h"

namespace base {

class FileMapping {
 public:
  FileMapping() = default;
  FileMapping(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  FileMapping(FileMapping&& o) noexcept : data_(o.data_), size_(o.size_) {
    o.data_ = nullptr;
    o.size_ = 0;
  }
  FileMapping& operator=(FileMapping&&) = delete;
  FileMapping(const FileMapping&) = delete;
  ~FileMapping();
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

  // Tells the system that the pages over `range` (a part of the mapping) will not be read again
  // soon, so that they leave this process's resident memory; they stay cached by the system and
  // read back unchanged if touched again.
  void release(std::span<const std::uint8_t> range) const;

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// Maps the whole file read-only; a zero-length file maps to an empty view. Errors: "{open_verb}
// {path}: {system error}" when the file cannot be opened, "{map_verb} {path}: {system error}"
// when it cannot be mapped.
Result<FileMapping> map_file_read_only(const std::filesystem::path& path, std::string_view open_verb = "open",
                                       std::string_view map_verb = "map");

}  // namespace base
