#pragma once
// What an import tells the user when it is done: which chosen files were left out and why,
// and which limits cut the search short. Nothing is said after a cancel, nor after a
// successful import that reached no limit.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "datasource/import/collect_files.h"
#include "datasource/import/side_files.h"

namespace datasource {

// A kind of skipped file with how many of the chosen files were skipped as it.
struct SkippedFileCount {
  SkipKind kind = SkipKind::Unreadable;
  std::size_t count = 0;
};

// One phrase per entry: the count and the kind's noun, singular for 1, as in "2 thumbnails".
std::vector<std::string> skipped_file_phrases(const std::vector<SkippedFileCount>& entries);

// One note per limit, in the order given.
std::vector<std::string> import_truncation_message(const std::vector<ScanLimit>& limits);

std::optional<std::string> import_result_message(std::size_t added,
                                                 const std::vector<std::filesystem::path>& selected_files,
                                                 std::size_t folder_count, const std::vector<SkippedFile>& skipped,
                                                 const std::vector<ScanLimit>& limits, bool cancelled);

}  // namespace datasource
