#pragma once
// Copying a file's bytes into a new file by the kernel, without passing them through this
// process's memory.

#include <cstdint>
#include <filesystem>

#include "base/result.h"

namespace base {

// Copies every byte of `from` (as many as it holds while it is read) into `to`, which is
// created, readable and writable by its owner only; an existing file or a link in its place is
// refused, and so is a source that is not a regular file ("not a regular file"). Gives the number
// of bytes copied, or the system's error text (a partly written `to`
// is left for the caller to remove).
Result<std::uint64_t> copy_file_to_new(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace base
