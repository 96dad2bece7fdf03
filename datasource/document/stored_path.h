#pragma once
// Paths as documents store them. A document may have been written on Windows, so both "/"
// and "\" separate components ("C:\Races\GX010001.MP4", "\\server\share\x.mp4"). Letter case
// is significant.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace datasource {

// The components of a stored path: a root marker first when it begins with separators ("/"
// for one, "//" for two or more), then every non-empty component other than ".".
std::vector<std::string> stored_path_components(std::string_view path);

// A stored path's identity: its components with a leading drive letter in lower case ("c:"),
// joined by NUL bytes. Two paths are the same place exactly when their identities are equal,
// and identities sort as paths do (component by component, each by its bytes, a path before
// the paths inside it), so sets and sorted lists of paths use it as their key.
std::string stored_path_identity(std::string_view path);

// Whether two stored paths name the same place component by component; a drive letter
// compares without regard to case, every other component exactly.
bool stored_paths_equal(std::string_view a, std::string_view b);

// Path order: component by component, each component by its bytes.
bool stored_path_less(std::string_view a, std::string_view b);

// Whether every component of `prefix` leads `path` (an equal path counts).
bool stored_path_starts_with(std::string_view path, std::string_view prefix);

// The last component, or none when the path ends in ".." or has no component.
std::optional<std::string> stored_file_name(std::string_view path);

// The path without its last component (trailing separators dropped); "" for a bare file
// name; none when the path has no last component to take away.
std::optional<std::string> stored_parent(std::string_view path);

// Whether the file system can report metadata for the path (a file or a folder, following
// links). Errors, such as a dangling link or a folder that cannot be searched, count as no.
bool path_exists(const std::filesystem::path& path);

}  // namespace datasource
