#pragma once
// The first step of a media import: the paths the user chose (files, folders or dropped
// paths) become a bounded, sorted list of files. Nothing here decides what is media; every
// file found goes on to the probe.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "datasource/import/file_system.h"

namespace datasource {

struct ImportLimits {
  std::size_t max_depth = 8;         // folders further below a chosen folder are not entered
  std::size_t max_files = 10'000;    // files collected
  std::size_t max_entries = 100'000; // chosen files plus folder-listing entries examined
};

// The limits every import uses.
inline constexpr ImportLimits kImportLimits{};

// Which limit cut the collection short.
enum class ScanLimit : std::uint8_t { FileCount = 0, EntryCount = 1, FolderDepth = 2 };

struct CollectedFiles {
  std::vector<std::filesystem::path> files;           // in path order, each once
  std::vector<ScanLimit> limits;                      // ascending, each once
  std::vector<std::filesystem::path> selected_files;  // chosen paths that are no folders, as chosen
  std::size_t folder_count = 0;                       // distinct chosen folders

  bool operator==(const CollectedFiles&) const = default;
};

// Asked before every step of the walk: whether the user has cancelled.
using CancelCheck = std::function<bool()>;

// Walks the chosen paths: chosen files are taken as they are, chosen folders depth first
// down to `max_depth` levels; entries whose names begin with "." are passed over, links are
// files. Stops at the first limit reached (folder depth only passes the folder over) and at a
// cancel, keeping what it found.
CollectedFiles walk_import_paths(const std::vector<std::filesystem::path>& chosen, const FileSystem& files,
                                 ImportLimits limits, const CancelCheck& cancelled);

// The walk over the system's folders with the import's limits.
CollectedFiles collect_media_files(const std::vector<std::filesystem::path>& chosen, const CancelCheck& cancelled);

}  // namespace datasource
