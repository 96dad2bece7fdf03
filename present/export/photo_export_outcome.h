#pragma once
// What a photo export that ran to its end reports.

#include <cstdint>
#include <filesystem>

namespace present {

// For one photo the folder of the written file (empty when its path has none); for a group the
// folder written into.
struct PhotoExportOutcome {
  std::filesystem::path folder;
  std::uint64_t exported = 0;
  std::uint64_t skipped = 0;  // photos this build cannot decode, or without a free name
  bool operator==(const PhotoExportOutcome&) const = default;
};

}  // namespace present
