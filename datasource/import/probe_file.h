#pragma once
// The probe of one file for import: the file is opened once for its first bytes, then the
// media analysis reads what it needs of it. Probe workers call this in parallel, one file per
// call; nothing is shared or cached between calls.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "base/result.h"
#include "datasource/import/side_files.h"
#include "datasource/media/bytes.h"
#include "datasource/timestamps/media_analysis.h"

namespace datasource {

// What the first read of a file gives the analysis: its name and first bytes.
struct ImportFileAccess {
  std::filesystem::path path;
  std::string name;  // the file name as UTF-8 text (invalid bytes replaced); the path without one
  Bytes head;        // at most 64 bytes
};

// Opens the file (regular files only, never waiting on a pipe) and reads its head. Errors
// read "open {path}: {reason}".
base::Result<ImportFileAccess> open_import_file_access(const std::filesystem::path& path);

struct ProbedFile {
  MediaFileAnalysis analysis;
  std::filesystem::path path;
  // The rotation of the file's first video track (0, 90, 180 or 270), when its header says so.
  std::optional<std::uint32_t> video_track_value;
};

// The text of a file whose path cannot be stored in a document.
inline constexpr std::string_view kPathNotUtf8 =
    "its path is not valid UTF-8 text, so the document could not record where it is";

// A probed file, or the file skipped as unreadable with the reason. `zone_name` and
// `load_gpmf` go to the analysis unchanged.
std::variant<ProbedFile, SkippedFile> probe_import_file(const std::filesystem::path& path,
                                                        const std::string& zone_name, bool load_gpmf);

}  // namespace datasource
