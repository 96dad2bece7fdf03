#pragma once
// Remembered answers to "where did this media file go": a file expected at one path was
// found at another, the files of one folder were found in another, or a folder is worth
// searching for files still missing. Lists keep the order in which answers were first
// recorded, with at most one entry per expected path and no search root inside another.
//
// Paths are compared as stored paths (either separator, a drive letter in any case). Every
// path stored here must be valid UTF-8, or "state.json" could not be written any more: the
// add operations refuse other paths and change nothing.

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

  // Adds a folder for the relink search: nothing changes when it lies inside a root already
  // listed (or equals one); otherwise the roots inside it are dropped and it is appended.
  // False when refused.
  bool add_search_root(std::string folder);

  // Records that the file expected at `from` is at `to`: a `from` already recorded gets the
  // new `to` in place, otherwise a remap is appended. False when refused.
  bool add_file_remap(std::string from, std::string to);

  // Records the user's answer for one missing file: the missing file's folder now is the
  // picked file's folder (replacing the answer for that folder, else appended), and when the
  // file names differ the file answer too. False when refused.
  bool add_dir_remap(const std::string& missing, const std::string& picked);

  bool operator==(const RelinkMap&) const = default;
};

}  // namespace datasource
