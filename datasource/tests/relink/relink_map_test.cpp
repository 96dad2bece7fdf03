/*
 * Checks how relink answers are stored in a RelinkMap and then used. The map holds search roots,
 * per-file remaps and per-folder remaps, with Windows and POSIX paths compared after separators
 * and drive-letter case are normalized. resolve_asset_file and is_unresolved_by_relinks read the
 * map against a memory file system, and record_picked_paths turns a list of picked paths into map
 * entries.
 */
#include "datasource/relink/relink_map.h"

#include <gtest/gtest.h>

#include "datasource/tests/support/memory_file_system.h"
#include "datasource/relink/relink_answer.h"
#include "datasource/relink/resolve_asset_file.h"

namespace datasource {
namespace {

using Roots = std::vector<std::string>;

TEST(RelinkMap, SearchRootsNeverNest) {
  RelinkMap map;
  // add_search_root returns whether the path was acceptable. A root that lies inside an existing
  // root, or equals one after normalizing, is dropped.
  EXPECT_TRUE(map.add_search_root("D:\\Footage"));
  map.add_search_root("D:\\Footage\\2024");  // inside a root: nothing changes
  map.add_search_root("d:/Footage/");        // the same folder
  EXPECT_EQ(map.search_roots, (Roots{"D:\\Footage"}));

  RelinkMap nested;
  nested.add_search_root("D:\\Footage\\2024");
  nested.add_search_root("E:\\Clips");
  nested.add_search_root("D:\\Footage\\2025");
  nested.add_search_root("D:\\Footage");  // takes the place of the folders inside it
  // The wider root removes both of the nested roots and is appended after the surviving E:\Clips.
  EXPECT_EQ(nested.search_roots, (Roots{"E:\\Clips", "D:\\Footage"}));

  // Paths that could not be written to "state.json" are refused.
  EXPECT_FALSE(nested.add_search_root("/media/\xff"));
  EXPECT_FALSE(nested.add_search_root(""));
  EXPECT_EQ(nested.search_roots.size(), 2u);
}

TEST(RelinkMap, FileAnswersReplaceInPlace) {
  RelinkMap map;
  map.add_file_remap("C:\\Races\\a.mp4", "/media/a.mp4");
  map.add_file_remap("/other/b.mp4", "/media/b.mp4");
  map.add_file_remap("c:/Races/a.mp4", "/new/a.mp4");  // same path, other separator and drive case
  map.add_file_remap("C:/races/a.mp4", "/x/a.mp4");    // another folder: case matters
  ASSERT_EQ(map.files.size(), 3u);
  // The replaced entry keeps the first spelling of its source path and takes the newest target.
  EXPECT_EQ(map.files[0], (FileRemap{"C:\\Races\\a.mp4", "/new/a.mp4"}));
  EXPECT_EQ(map.files[1].from, "/other/b.mp4");
  // A target that is not valid UTF-8 is refused, and the list is left as it was.
  EXPECT_FALSE(map.add_file_remap("/a.mp4", "/\xfe.mp4"));
  EXPECT_EQ(map.files.size(), 3u);
}

TEST(RelinkMap, LocatedFileRecordsItsFolder) {
  RelinkMap same;
  // A located file maps its old folder to its new folder; when the name is unchanged, no file
  // remap is needed.
  same.add_dir_remap("C:\\Race\\GX010001.MP4", "E:\\Card1\\DCIM\\GX010001.MP4");
  EXPECT_EQ(same.dirs, (std::vector<DirRemap>{{"C:\\Race", "E:\\Card1\\DCIM"}}));
  EXPECT_TRUE(same.files.empty());

  RelinkMap renamed;
  renamed.add_dir_remap("C:\\Race\\GX010001.MP4", "E:\\Card1\\DCIM\\start.mp4");
  EXPECT_EQ(renamed.dirs, (std::vector<DirRemap>{{"C:\\Race", "E:\\Card1\\DCIM"}}));
  // A renamed file needs both entries: the folder remap for the other files in that folder, and
  // the file remap for itself.
  EXPECT_EQ(renamed.files, (std::vector<FileRemap>{{"C:\\Race\\GX010001.MP4", "E:\\Card1\\DCIM\\start.mp4"}}));

  // A second answer for the same folder retargets it.
  renamed.add_dir_remap("C:/Race/GX010002.MP4", "/mnt/card/GX010002.MP4");
  EXPECT_EQ(renamed.dirs, (std::vector<DirRemap>{{"C:\\Race", "/mnt/card"}}));
}

TEST(RelinkMap, AnswersResolveFileFirstThenFolder) {
  MemoryFileSystem fs;
  fs.add_file("E:/Card1/DCIM/GX010002.MP4");
  RelinkMap map;
  map.add_dir_remap("C:\\Race\\GX010001.MP4", "E:\\Card1\\DCIM\\GX010001.MP4");
  map.add_file_remap("C:\\Race\\GX010002.MP4", "E:\\gone.MP4");  // a target that no longer exists
  // The file remap points at a target that is gone, so the folder remap is tried and finds
  // GX010002.MP4 there.
  EXPECT_FALSE(is_unresolved_by_relinks(map, "C:\\Race\\GX010002.MP4", fs));
  EXPECT_EQ(resolve_asset_file(map, "C:\\Race\\GX010002.MP4", fs), std::filesystem::path("E:\\Card1\\DCIM") / "GX010002.MP4");
  // A file counts as resolved only if it exists under a remapped folder.
  EXPECT_TRUE(is_unresolved_by_relinks(map, "C:\\Race\\GX010003.MP4", fs));
  EXPECT_TRUE(is_unresolved_by_relinks(map, "C:\\Elsewhere\\GX010002.MP4", fs));
}

}  // namespace
}  // namespace datasource

namespace datasource {
namespace {

TEST(RelinkAnswer, PickedFoldersAndFilesInOrder) {
  MemoryFileSystem fs;
  fs.add_dir("/footage/day2");
  fs.add_file("/cards/A/GX010001.MP4");
  fs.add_file("/cards/B/GX020001.MP4");
  RelinkMap map;
  record_picked_paths(map, "C:\\Race\\GX010001.MP4",
                      {"/footage/day2", "/cards/A/GX010001.MP4", "/cards/B/GX020001.MP4"}, fs);
  // A picked folder becomes a search root, and a picked file with the missing file's name remaps
  // its folder. A picked file with another name adds its folder as a search root instead.
  EXPECT_EQ(map.search_roots, (std::vector<std::string>{"/footage/day2", "/cards/B"}));
  EXPECT_EQ(map.dirs, (std::vector<DirRemap>{{"C:\\Race", "/cards/A"}}));
  EXPECT_TRUE(map.files.empty());
}

}  // namespace
}  // namespace datasource
