#pragma once
// Start-time candidates that need nothing but the file itself: the date and time written in
// its name, and the file system's modification and creation times.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "datasource/document/known_timestamp.h"

namespace datasource {

// At most one "FileName" candidate: the first of the shapes YYYY-MM-DD_HH-MM-SS, YYYYMMDD_HHMMSS
// and YYYYMMDDHHMMSS that the name holds with a valid date (years 1990 to 2040), taken as written.
std::vector<KnownTimestamp> file_name_candidates(std::string_view file_name, const std::string& import_zone);

// Unix times (with their sub-second part) of a file.
struct FileSystemTimes {
  std::optional<double> modification;
  // Linux keeps a birth time only on some file systems; none when the file system has none.
  std::optional<double> creation;
};

// Errors read "stat {path}: {reason}".
base::Result<FileSystemTimes> file_system_times(const std::filesystem::path& path);

// "FileSystemModificationTime" then "FileSystemCreationTime", as wall clocks in the import zone
// (UTC when the zone cannot be used), each described like "Sat Jun 01 2024 14:03:07 GMT+0200".
std::vector<KnownTimestamp> file_system_candidates(const FileSystemTimes& times, const std::string& import_zone);

}  // namespace datasource
