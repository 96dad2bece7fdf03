#pragma once
// Where a media file lies as seen from a document's folder, as the list of names a document
// stores in "relativePathComponents". Paths are taken apart as text, since a document may
// describe places on Windows ("C:\Races\clip.mp4", "\\server\share\clip.mp4") as well as here.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace datasource {

struct PathComponents {
  std::optional<std::string> prefix;  // a drive ("C:") or a network share ("\\server\share"), as written
  bool rooted = false;
  std::vector<std::string> names;  // "." dropped, ".." folded into the names before it
};

// Both "/" and "\" separate. A ".." takes away the name before it; with none left it stays
// (once per level climbed) on a relative path and is dropped on a rooted one, which cannot climb.
PathComponents path_components(std::string_view path);

// Equal lengths and bytes; with `ignore_case` the letters A to Z count as a to z.
bool same_path_text(std::string_view a, std::string_view b, bool ignore_case);

// The names that lead from the folder to the file: ".." for every folder name not shared, then
// the file's remaining names; [""] when both are the same place. Across drives or shares, or
// between a rooted and an unrooted path, the file's prefix (or "" for its root) and all its names.
std::vector<std::string> relative_components(const PathComponents& from, const PathComponents& to,
                                             bool ignore_case);

// The path read from `base` when it is relative here (no root, no drive or share) and there is
// a base; else the path as it is. Both ends of relative_path_between must be anchored alike,
// or a relative end is taken for a place apart.
std::filesystem::path anchored_path(const std::filesystem::path& path, const std::filesystem::path& base);

// relative_components of both paths; names are compared by their bytes, as this system's file
// names are.
std::vector<std::string> relative_path_between(const std::filesystem::path& folder, const std::filesystem::path& file);

}  // namespace datasource
