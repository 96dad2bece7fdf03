#pragma once
// The search for media files that have moved: the relink map's search roots are walked once,
// within a budget of listed entries, a depth, a time box and the root's own file system, and
// every media file found is filed under its lower-cased name. Each missing file is then
// matched by name; the best-placed candidate found becomes a file remap.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datasource/import/file_system.h"
#include "datasource/relink/relink_map.h"

namespace datasource {

// A media file the search found, with its size from the listing.
struct RelinkCandidate {
  std::filesystem::path path;
  std::uint64_t size = 0;

  bool operator==(const RelinkCandidate&) const = default;
};

// A file the document expects and that was not found, with the length the document records
// for it (none when unknown).
struct MissingMedia {
  std::string path;
  std::optional<double> duration_seconds;
};

struct RelinkSearchLimits {
  std::size_t entry_budget = 50'000;  // listed entries per search, shared by all roots
  std::size_t max_depth = 6;          // folders further below a root are not entered
  std::chrono::steady_clock::duration time_limit = std::chrono::seconds(10);
};

// What the search uses of the system; tests replace parts of it.
struct RelinkSearchServices {
  const FileSystem* files = &local_file_system();
  RelinkSearchLimits limits;
  std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
  // The playing length of a media file, none when it cannot be read.
  std::function<std::optional<double>(const std::filesystem::path&)> probe_duration;
};

// A candidate that shares no more than its name with the expected path is refused when its
// length and the length recorded for the missing file are both known and differ by more than
// this.
inline constexpr double kDurationTolerance = 0.05;

// Whether the extension of the file name is one of the video and audio extensions the search
// looks for (any letter case). Photos are never searched for.
bool has_media_extension(const std::filesystem::path& path);

// Folders the search stays out of: hidden ones, "library", "node_modules", the recycle bin,
// and application, photo-library, bundle and framework packages.
bool is_skipped_search_dir(std::string_view name);

// How many components the two paths share from their ends, compared lower-cased.
std::size_t shared_trailing_components(std::string_view a, std::string_view b);

// The candidate that best fits the missing path: the only one; else the ones sharing most
// trailing components, when they all have the same size, the shallowest, then the first in
// path order. None when the best ones differ in size.
std::optional<std::filesystem::path> pick_relink_candidate(std::string_view missing,
                                                           const std::vector<RelinkCandidate>& candidates);

// Searches the map's roots for the missing files that its answers do not resolve, and records
// each file found as a file remap. Returns how many were recorded.
std::size_t search_missing_media(RelinkMap& relinks, const std::vector<MissingMedia>& missing,
                                 const RelinkSearchServices& services = {});

}  // namespace datasource
