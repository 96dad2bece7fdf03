/*
 * Checks how a stored asset path is found on disk. path_exists accepts files, folders and links
 * whose target exists. resolve_asset_file tries a RelinkMap's file remaps in order, skipping those
 * whose target is missing, then its folder remaps, and gives nothing when none lead to an existing
 * file.
 */
#include "datasource/relink/resolve_asset_file.h"

#include <gtest/gtest.h>

#include "datasource/document/stored_path.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using datasource::RelinkMap;
using datasource::resolve_asset_file;

TEST(PathExists, FilesFoldersAndLinks) {
  test_support::TempFolder tmp;
  const auto file = tmp.write("clip.mp4");
  fs::create_directories(tmp.path() / "folder");
  fs::create_symlink(file, tmp.path() / "link.mp4");
  // This link points at a file that is never made, so path_exists must follow it and report false.
  fs::create_symlink(tmp.path() / "gone.mp4", tmp.path() / "dangling.mp4");
  EXPECT_TRUE(datasource::path_exists(file));
  EXPECT_TRUE(datasource::path_exists(tmp.path() / "folder"));
  EXPECT_TRUE(datasource::path_exists(tmp.path() / "link.mp4"));
  EXPECT_FALSE(datasource::path_exists(tmp.path() / "dangling.mp4"));
  EXPECT_FALSE(datasource::path_exists(tmp.path() / "missing.mp4"));
  EXPECT_FALSE(datasource::path_exists(""));
  // A path below a regular file cannot exist, and path_exists gives false for it instead of
  // failing.
  EXPECT_FALSE(datasource::path_exists(file / "below-a-file"));
}

TEST(ResolveAssetFile, FileRemapsThenFolderRemaps) {
  test_support::TempFolder tmp;
  const auto found = tmp.write("found/GX010001.MP4");
  const auto other = tmp.write("other/GX010001.MP4");
  const std::string stored = "C:\\Races\\GX010001.MP4";

  RelinkMap map;
  // A file remap whose target is gone is passed over; the next one is taken.
  map.add_file_remap(stored, (tmp.path() / "gone.MP4").string());
  map.add_file_remap("C:/Races/GX010002.MP4", other.string());
  // The first remap's target is gone and the second is for another stored name, so nothing is
  // found.
  EXPECT_FALSE(resolve_asset_file(map, stored));
  // This key uses forward slashes, yet it still matches the stored path written with backslashes.
  map.files.push_back({"C:/Races/GX010001.MP4", found.string()});
  EXPECT_EQ(resolve_asset_file(map, stored), found);

  // Folder remaps: a folder lacking the file gives nothing and the next one is tried.
  RelinkMap dirs;
  dirs.files.push_back({stored, (tmp.path() / "gone.MP4").string()});
  dirs.dirs.push_back({"C:\\Races", (tmp.path() / "empty").string()});
  dirs.dirs.push_back({"C:\\Elsewhere", (tmp.path() / "other").string()});
  // The forward slashes and trailing slash still match C:\Races, and the file lies under other.
  dirs.dirs.push_back({"C:/Races/", (tmp.path() / "other").string()});
  EXPECT_EQ(resolve_asset_file(dirs, stored), tmp.path() / "other" / "GX010001.MP4");

  // A UNC path stored by Windows.
  RelinkMap unc;
  unc.dirs.push_back({"\\\\server\\share", (tmp.path() / "found").string()});
  EXPECT_EQ(resolve_asset_file(unc, "\\\\server\\share\\GX010001.MP4"), found);
  // A single leading backslash is not the UNC form, so this folder remap does not match.
  EXPECT_FALSE(resolve_asset_file(unc, "\\server\\share\\GX010001.MP4"));

  // A remap to a dangling link does not count as found.
  fs::create_symlink(tmp.path() / "nothing", tmp.path() / "dangling.MP4");
  RelinkMap dangling;
  dangling.add_file_remap(stored, (tmp.path() / "dangling.MP4").string());
  EXPECT_FALSE(resolve_asset_file(dangling, stored));

  EXPECT_FALSE(resolve_asset_file(RelinkMap{}, stored));
  // An empty stored path resolves to nothing even when remaps are present.
  EXPECT_FALSE(resolve_asset_file(dirs, ""));
}

}  // namespace
