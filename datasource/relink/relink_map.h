#pragma once
// Remembered answers to "where did this media file go": a file expected at one path was
// found at another, or the files of one folder were found in another. Lists keep the order
// in which answers were first recorded, with at most one entry per expected path.

#include <string>
#include <vector>

namespace datasource {

struct FileRemap {
  std::string from;  // where the media file was expected
  std::string to;    // where it was found
  bool operator==(const FileRemap&) const = default;
};

struct DirRemap {
  std::string from;  // the folder in which a missing file was expected
  std::string to;    // the folder in which it was found
  bool operator==(const DirRemap&) const = default;
};

struct RelinkMap {
  std::vector<FileRemap> files;
  std::vector<DirRemap> dirs;
  std::vector<std::string> search_roots;

  // A new answer for a `from` already recorded (same path, either separator) replaces that
  // entry's `to` in place; otherwise it is appended.
  void add_file(std::string from, std::string to);
  void add_dir(std::string from, std::string to);

  bool operator==(const RelinkMap&) const = default;
};

}  // namespace datasource
