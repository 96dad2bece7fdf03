/*
 * Tests helpers for stored path strings: either slash separates components. Names, parents,
 * equality, order and prefixes are all worked out per component, and only a leading drive letter
 * ignores case.
 */
#include "datasource/document/stored_path.h"

#include <gtest/gtest.h>


namespace {

using datasource::stored_file_name;
using datasource::stored_parent;
using datasource::stored_paths_equal;

// Trailing separators are ignored, so "/races/day1/" names day1. A top-level file's parent is "/",
// and a bare name's parent is empty. A "." component is dropped, ".." gives no name, and "/" or ""
// gives neither a name nor a parent.
TEST(StoredPath, FileNameAndParent) {
  const struct {
    const char* path;
    std::optional<std::string> name, parent;
  } cases[] = {
      {"/races/day1/GX010001.MP4", "GX010001.MP4", "/races/day1"},
      {"C:\\Races\\GX010001.MP4", "GX010001.MP4", "C:\\Races"},
      {"\\\\server\\share\\x.mp4", "x.mp4", "\\\\server\\share"},
      {"C:/Races\\mixed/clip.mov", "clip.mov", "C:/Races\\mixed"},
      {"/races/day1/", "day1", "/races"},
      {"/x.mp4", "x.mp4", "/"},
      {"x.mp4", "x.mp4", ""},
      {"a/./b.mp4", "b.mp4", "a"},
      {"a/..", std::nullopt, "a"},
      {"/", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stored_file_name(c.path), c.name) << c.path;
    EXPECT_EQ(stored_parent(c.path), c.parent) << c.path;
  }
}

// Separators are interchangeable, and repeated separators and "." are dropped. An absolute path
// never equals a relative one, and a double-backslash share prefix differs from a single
// backslash.
TEST(StoredPath, EqualityByComponents) {
  EXPECT_TRUE(stored_paths_equal("C:\\Races\\a.mp4", "C:/Races/a.mp4"));
  EXPECT_TRUE(stored_paths_equal("/a//b/", "/a/b"));
  EXPECT_TRUE(stored_paths_equal("/a/./b", "/a/b"));
  EXPECT_FALSE(stored_paths_equal("C:\\Races\\A.mp4", "C:\\Races\\a.mp4"));  // case counts
  EXPECT_FALSE(stored_paths_equal("/a/b", "a/b"));
  EXPECT_FALSE(stored_paths_equal("\\\\server\\share", "\\server\\share"));
  EXPECT_FALSE(stored_paths_equal("/a/b/../c", "/a/c"));  // no folding of ".."
}

// The drive letter must be a single letter followed by a colon at the very start of the path.
TEST(StoredPath, DriveLettersCompareWithoutCase) {
  EXPECT_TRUE(stored_paths_equal("C:\\a", "c:/a/"));
  EXPECT_TRUE(stored_paths_equal("d:/Footage", "D:\\Footage"));
  EXPECT_FALSE(stored_paths_equal("C:\\A", "c:/a"));        // only the drive letter
  EXPECT_FALSE(stored_paths_equal("/c:/a", "/C:/a"));         // not a drive after a root
  EXPECT_FALSE(stored_paths_equal("cd:/a", "CD:/a"));         // not a drive letter
}

// Paths equal apart from drive-letter case are not less than each other in either order, which
// matches stored_paths_equal.
TEST(StoredPath, OrderByComponentsThenBytes) {
  using datasource::stored_path_less;
  EXPECT_TRUE(stored_path_less("/a", "/a/b"));        // a leading part sorts first
  EXPECT_TRUE(stored_path_less("/a/b", "/a-b"));      // component by component, not by text
  EXPECT_TRUE(stored_path_less("/a/Z", "/a/a"));      // bytes: upper case first
  EXPECT_TRUE(stored_path_less("/a/z", "/a/\xC3\xA9"));  // bytes, not signed chars
  EXPECT_FALSE(stored_path_less("C:/x", "c:\\x"));
  EXPECT_FALSE(stored_path_less("c:\\x", "C:/x"));
}

// The prefix must match whole components under the same equality rules. "/a/b" is a prefix of
// itself, but not of "/a/bc" or of a relative path.
TEST(StoredPath, StartsWithWholeComponents) {
  using datasource::stored_path_starts_with;
  EXPECT_TRUE(stored_path_starts_with("D:\\Footage\\2024", "D:\\Footage"));
  EXPECT_TRUE(stored_path_starts_with("d:/Footage/", "D:\\Footage"));
  EXPECT_FALSE(stored_path_starts_with("d:/footage/", "D:\\Footage"));  // only the drive letter is caseless
  EXPECT_TRUE(stored_path_starts_with("/a/b", "/a/b"));
  EXPECT_FALSE(stored_path_starts_with("/a/bc", "/a/b"));
  EXPECT_FALSE(stored_path_starts_with("/a", "/a/b"));
  EXPECT_FALSE(stored_path_starts_with("a/b", "/a"));
}

}  // namespace
