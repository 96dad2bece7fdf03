#pragma once
// Reading a whole file into memory.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/result.h"

namespace base {

// The file's complete contents; on failure "read {path}: {system error text}".
Result<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path);

}  // namespace base
