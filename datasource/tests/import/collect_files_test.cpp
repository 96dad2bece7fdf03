#include "datasource/import/collect_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "datasource/tests/support/memory_file_system.h"
#include "datasource/tests/temp_folder.h"

namespace datasource {
namespace {

using Paths = std::vector<std::filesystem::path>;
using ::testing::ElementsAre;

const CancelCheck kNever = [] { return false; };

CollectedFiles walk(const MemoryFileSystem& fs, const Paths& chosen, ImportLimits limits = kImportLimits) {
  return walk_import_paths(chosen, fs, limits, kNever);
}

TEST(CollectMediaFiles, ChosenPathsOnceFilesSortedByPath) {
  MemoryFileSystem fs;
  fs.add_dir("C:/a");
  fs.add_file("C:/a/z.mp4");
  fs.add_file("C:/a/b/y.mp4");
  fs.add_file("C:/a/B.mp4");
  fs.add_file("C:/a-b.mp4");
  fs.add_file("/loose.mp4");
  // The same folder twice (another drive case, a trailing separator), a file inside it chosen
  // directly, a missing file, and a chosen file twice.
  const CollectedFiles got =
      walk(fs, {"C:\\a", "c:/a/", "C:/a/z.mp4", "/missing.mp4", "C:/a-b.mp4", "/loose.mp4", "/missing.mp4"});
  EXPECT_EQ(got.folder_count, 1u);
  EXPECT_EQ(got.selected_files, (Paths{"C:/a/z.mp4", "/missing.mp4", "C:/a-b.mp4", "/loose.mp4"}));
  // Path order: component by component, each by its bytes, whatever the listing order.
  EXPECT_EQ(got.files, (Paths{"/loose.mp4", "/missing.mp4", "C:\\a/B.mp4", "C:\\a/b/y.mp4", "C:\\a/z.mp4",
                              "C:/a-b.mp4"}));
  EXPECT_TRUE(got.limits.empty());
}

TEST(CollectMediaFiles, HiddenNamesLinksAndUnlistableFolders) {
  MemoryFileSystem fs;
  fs.add_file("/media/.git/objects/x.mp4");
  fs.add_file("/media/.thumbnails/t.jpg");
  fs.add_file("/media/.hidden.mp4");
  fs.add_file("/media/seen.mp4");
  fs.add_file("/elsewhere/inside.mp4");
  fs.add_link("/media/link", "/elsewhere");
  fs.make_unlistable("/media/locked");
  fs.add_file("/media2/.chosen.mp4");
  const CollectedFiles got = walk(fs, {"/media", "/media2/.chosen.mp4"});
  // The link inside a chosen folder is a file; hidden entries are passed over; a chosen file
  // whose name begins with "." is not.
  EXPECT_EQ(got.files, (Paths{"/media/link", "/media/seen.mp4", "/media2/.chosen.mp4"}));
  EXPECT_EQ(got.folder_count, 1u);

  // The same link chosen directly is walked as a folder.
  EXPECT_EQ(walk(fs, {"/media/link"}).files, (Paths{"/media/link/inside.mp4"}));
  EXPECT_EQ(walk(fs, {"/media/link"}).folder_count, 1u);
  // A folder that cannot be opened contributes nothing.
  const CollectedFiles locked = walk(fs, {"/media/locked"});
  EXPECT_TRUE(locked.files.empty());
  EXPECT_EQ(locked.folder_count, 1u);
}

TEST(CollectMediaFiles, FileLimitExactlyAndOneMore) {
  MemoryFileSystem fs;
  for (int i = 0; i < 10'000; ++i) fs.add_file(fmt::format("/big/{:05}.mp4", i));
  const CollectedFiles exact = walk(fs, {"/big"});
  EXPECT_EQ(exact.files.size(), 10'000u);
  EXPECT_TRUE(exact.limits.empty());

  fs.add_file("/big/zz.mp4");
  fs.add_file("/after/a.mp4");
  const CollectedFiles over = walk(fs, {"/big", "/after"});
  EXPECT_EQ(over.files.size(), 10'000u);
  EXPECT_THAT(over.limits, ElementsAre(ScanLimit::FileCount));
  EXPECT_EQ(over.files.back(), "/big/09999.mp4");  // the walk ended there; /after was never read
}

TEST(CollectMediaFiles, EntryLimitCountsHiddenAndPassedOverEntries) {
  MemoryFileSystem fs;
  // 100,000 entries: hidden files, folders and files alike.
  for (int i = 0; i < 80'000; ++i) fs.add_file(fmt::format("/t/.h{}", i));
  for (int i = 0; i < 10'000; ++i) fs.add_dir(fmt::format("/t/d{}", i));
  for (int i = 0; i < 9'999; ++i) fs.add_file(fmt::format("/t/f{}", i));
  fs.add_file("/chosen.mp4");  // the chosen file is the 100,000th
  const CollectedFiles exact = walk(fs, {"/chosen.mp4", "/t"});
  EXPECT_TRUE(exact.limits.empty());
  EXPECT_EQ(exact.files.size(), 10'000u);

  fs.add_file("/t/.one-more");  // the 100,001st entry
  const CollectedFiles over = walk(fs, {"/chosen.mp4", "/t"});
  EXPECT_THAT(over.limits, ElementsAre(ScanLimit::EntryCount));
  EXPECT_EQ(over.files.size(), 10'000u);
}

TEST(CollectMediaFiles, DepthLimitPassesTheFolderOverAndGoesOn) {
  MemoryFileSystem fs;
  std::filesystem::path deep = "/root";
  for (int level = 1; level <= 8; ++level) deep /= fmt::format("l{}", level);
  fs.add_file(deep / "eighth.mp4");
  fs.add_file(deep / "l9" / "ninth.mp4");
  fs.add_file("/root/z.mp4");  // listed after the deep folder: the walk goes on
  const CollectedFiles got = walk(fs, {"/root"});
  EXPECT_EQ(got.files, (Paths{deep / "eighth.mp4", "/root/z.mp4"}));
  EXPECT_THAT(got.limits, ElementsAre(ScanLimit::FolderDepth));

  // Several limits come out ascending, each once.
  fs.add_file("/more/a.mp4");
  fs.add_file("/more/b.mp4");
  const CollectedFiles both = walk(fs, {"/root", "/more"}, {8, 3, 100'000});
  EXPECT_THAT(both.limits, ElementsAre(ScanLimit::FileCount, ScanLimit::FolderDepth));
}

TEST(CollectMediaFiles, CancelKeepsWhatWasFoundSorted) {
  MemoryFileSystem fs;
  for (int i = 9; i >= 0; --i) fs.add_file(fmt::format("/c/{}.mp4", i));
  int asked = 0;
  // Cancelled partway through the listing.
  const CollectedFiles got = walk_import_paths({"/c", "/other"}, fs, kImportLimits, [&] { return ++asked > 6; });
  ASSERT_FALSE(got.files.empty());
  EXPECT_LT(got.files.size(), 10u);
  EXPECT_TRUE(std::is_sorted(got.files.begin(), got.files.end()));
  EXPECT_TRUE(got.limits.empty());
  EXPECT_EQ(got.files.front(), fmt::format("/c/{}.mp4", 10 - got.files.size()));

  // Cancelled before anything: nothing is listed.
  const CollectedFiles none = walk_import_paths({"/c"}, fs, kImportLimits, [] { return true; });
  EXPECT_TRUE(none.files.empty());
  EXPECT_EQ(fs.listings_opened(), 1u);
}

TEST(CollectMediaFiles, RealFoldersThroughTheSystem) {
  // A link on disk is not a folder in a listing; a folder is.
  test_support::TempFolder tmp;
  const std::filesystem::path root = tmp.path();
  tmp.write("sub/a.mp4");
  std::filesystem::create_directory_symlink(root / "sub", root / "link");
  const CollectedFiles got = collect_media_files({root}, kNever);
  EXPECT_EQ(got.files, (Paths{root / "link", root / "sub" / "a.mp4"}));
}

}  // namespace
}  // namespace datasource
