#include "datasource/document/stored_path.h"

#include <gtest/gtest.h>

#include "datasource/relink/relink_map.h"

namespace {

using datasource::stored_file_name;
using datasource::stored_parent;
using datasource::stored_paths_equal;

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

TEST(StoredPath, EqualityByComponents) {
  EXPECT_TRUE(stored_paths_equal("C:\\Races\\a.mp4", "C:/Races/a.mp4"));
  EXPECT_TRUE(stored_paths_equal("/a//b/", "/a/b"));
  EXPECT_TRUE(stored_paths_equal("/a/./b", "/a/b"));
  EXPECT_FALSE(stored_paths_equal("C:\\Races\\A.mp4", "C:\\Races\\a.mp4"));  // case counts
  EXPECT_FALSE(stored_paths_equal("/a/b", "a/b"));
  EXPECT_FALSE(stored_paths_equal("\\\\server\\share", "\\server\\share"));
  EXPECT_FALSE(stored_paths_equal("/a/b/../c", "/a/c"));  // no folding of ".."
}

TEST(RelinkMap, OneEntryPerFromInFirstRecordedOrder) {
  datasource::RelinkMap map;
  map.add_file("C:\\Races\\a.mp4", "/media/a.mp4");
  map.add_file("/other/b.mp4", "/media/b.mp4");
  map.add_file("C:/Races/a.mp4", "/new/a.mp4");  // same path, other separator
  ASSERT_EQ(map.files.size(), 2u);
  EXPECT_EQ(map.files[0], (datasource::FileRemap{"C:\\Races\\a.mp4", "/new/a.mp4"}));
  EXPECT_EQ(map.files[1].from, "/other/b.mp4");
  map.add_dir("/old", "/new");
  map.add_dir("/OLD", "/x");  // another case is another folder
  map.add_dir("/old/", "/newer");
  ASSERT_EQ(map.dirs.size(), 2u);
  EXPECT_EQ(map.dirs[0].to, "/newer");
  EXPECT_EQ(map.dirs[1].from, "/OLD");
}

}  // namespace
