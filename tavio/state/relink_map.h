#pragma once
// The remembered relink answers as the state file holds them: folders and files that moved,
// and folders worth searching for missing media.
//
// These are the state's own copies of the relink records; the media import keeps the live
// records and their recording operations.

#include <string>
#include <string_view>
#include <vector>

#include "base/json/record.h"

namespace tavio::state {

// One answer: the path the document expects (`from`) and the path to use instead (`to`).
// Paths are kept as their text, unchanged.
struct PathRemap {
  std::string from;
  std::string to;
  static constexpr std::string_view json_name = "PathRemap";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(required("from", &PathRemap::from), required("to", &PathRemap::to));
  }
  bool operator==(const PathRemap&) const = default;
};

using FileRemap = PathRemap;
using DirRemap = PathRemap;

struct RelinkMap {
  std::vector<DirRemap> dirs;
  std::vector<FileRemap> files;
  std::vector<std::string> search_roots;
  static constexpr std::string_view json_name = "RelinkMap";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(with_default("dirs", &RelinkMap::dirs), with_default("files", &RelinkMap::files),
                           with_default("search_roots", &RelinkMap::search_roots));
  }
  bool operator==(const RelinkMap&) const = default;
};

}  // namespace tavio::state
