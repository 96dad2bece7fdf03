/*
 * Checks the search for moved media files. search_missing_media walks each search root of a
 * RelinkMap through an injected file system, clock and duration probe. It records a file remap for
 * each missing file it can match by name and returns how many it linked. Helper functions decide
 * which names are media, which folders are skipped, how many trailing path components two paths
 * share, and which candidate wins. The walk is bounded by depth, a listing budget shared by all
 * roots, a time limit and the root's device.
 */
#include "datasource/relink/relink_search.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "datasource/tests/support/memory_file_system.h"

namespace datasource {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Services over a memory file system whose duration probe reads nothing, so no length can disagree
// unless a test replaces the probe.
RelinkSearchServices services(const MemoryFileSystem& fs) {
  RelinkSearchServices s;
  s.files = &fs;
  s.probe_duration = [](const std::filesystem::path&) -> std::optional<double> { return std::nullopt; };
  return s;
}

RelinkMap with_roots(std::vector<std::string> roots) {
  RelinkMap map;
  for (auto& r : roots) map.add_search_root(std::move(r));
  return map;
}

TEST(RelinkSearch, MediaExtensionsAndSkippedFolders) {
  // Extension matching ignores case and looks only at the last extension, which needs a name
  // before it: .mp4 alone does not count, but .hidden.mp4 does.
  for (const char* yes : {"a.mp4", "A.MOV", "x.M2TS", "song.FLAC", ".hidden.mp4", "a.b.Mkv", "x.3gp"}) {
    EXPECT_TRUE(has_media_extension(yes)) << yes;
  }
  for (const char* no : {"a.jpg", "mp4", ".mp4", "a.mp4.part", "a.", "clip.JPEG"}) {
    EXPECT_FALSE(has_media_extension(no)) << no;
  }
  // Skipped names match without regard to case, either whole or as a bundle-style suffix such as
  // .app or .photoslibrary; libraries and a bare app are still walked.
  for (const char* yes : {".git", "node_modules", "Library", "LIBRARY", "$RECYCLE.BIN", "Photos.photoslibrary",
                          "Some.app", "X.Bundle", "Y.framework"}) {
    EXPECT_TRUE(is_skipped_search_dir(yes)) << yes;
  }
  for (const char* no : {"", "DCIM", "libraries", "app", "Footage 2024"}) EXPECT_FALSE(is_skipped_search_dir(no)) << no;
}

TEST(RelinkSearch, TrailingComponents) {
  // Components are compared from the end, stopping at the first difference. Separators may differ,
  // the file name matches without regard to case, and the root itself counts as a component, so
  // /a/b against itself gives 3.
  EXPECT_EQ(shared_trailing_components("C:\\Race1\\clip.mp4", "D:/A/Race1/clip.mp4"), 2u);
  EXPECT_EQ(shared_trailing_components("C:\\Race1\\clip.mp4", "D:/B/Other/CLIP.MP4"), 1u);
  EXPECT_EQ(shared_trailing_components("/a/b", "/a/b"), 3u);
  EXPECT_EQ(shared_trailing_components("/a/b.mp4", "/a/c.mp4"), 0u);
}

TEST(RelinkSearch, PickingACandidate) {
  using C = RelinkCandidate;
  const std::string missing = "C:\\Race1\\clip.mp4";
  // With no candidates there is no pick, and a single candidate wins whatever its score.
  EXPECT_FALSE(pick_relink_candidate(missing, {}));
  EXPECT_EQ(pick_relink_candidate(missing, {C{"/x/y/clip.mp4", 5}}), "/x/y/clip.mp4");
  // The one sharing most trailing components wins.
  EXPECT_EQ(pick_relink_candidate(missing, {C{"D:/B/Other/clip.mp4", 1}, C{"D:/A/Race1/clip.mp4", 2}}),
            "D:/A/Race1/clip.mp4");
  // Equal best scores with different sizes: no answer.
  EXPECT_FALSE(pick_relink_candidate(missing, {C{"/X/clip.mp4", 1}, C{"/X/Y/clip.mp4", 2}}));
  // Equal sizes: the shallowest, then the first in path order.
  EXPECT_EQ(pick_relink_candidate(missing, {C{"/X/Y/clip.mp4", 7}, C{"/X/clip.mp4", 7}}), "/X/clip.mp4");
  EXPECT_EQ(pick_relink_candidate(missing, {C{"/X/b/clip.mp4", 7}, C{"/X/a/clip.mp4", 7}}), "/X/a/clip.mp4");
}

TEST(RelinkSearch, FindsMovedFilesByName) {
  MemoryFileSystem fs;
  // CLIP.mp4 matches clip.MP4 regardless of case. The .jpg files are not media, so a missing .jpg
  // is never linked.
  fs.add_file("/footage/Race1/CLIP.mp4", 10);
  fs.add_file("/footage/Race1/clip.jpg", 10);
  fs.add_file("/footage/Race1/photo.jpg", 10);
  fs.add_file("/footage/deep/1/2/3/4/5/six.mp4");      // 6 folders below the root
  fs.add_file("/footage/deep/1/2/3/4/5/6/seven.mp4");  // 7
  for (const char* skipped : {".git", "node_modules", "Library", "$RECYCLE.BIN", "Photos.photoslibrary", "Some.app"}) {
    fs.add_file(fmt::format("/footage/{}/hidden.mp4", skipped));
  }
  fs.add_file("/Library/root.mp4");  // a root with such a name is walked all the same
  // A special file such as a pipe is not taken, even when it has a media name.
  fs.add_special("/footage/pipe.mp4");
  RelinkMap map = with_roots({"/footage", "/Library"});
  const std::vector<MissingMedia> missing = {
      {"C:\\Race1\\clip.MP4", 12.0}, {"C:\\x\\six.mp4", {}},    {"C:\\x\\seven.mp4", {}}, {"C:\\x\\hidden.mp4", {}},
      {"C:\\x\\root.mp4", {}},       {"C:\\x\\pipe.mp4", {}},   {"C:\\x\\photo.jpg", {}}};
  // Names only: a recorded length must agree with the found file's; no recorded length, no check.
  RelinkSearchServices s = services(fs);
  s.probe_duration = [](const std::filesystem::path&) -> std::optional<double> { return 12.0; };
  // Three files are linked. The recorded 12 s agrees with the probe, six.mp4 is within the depth
  // limit, and root.mp4 lies under a root named Library. seven.mp4 is one folder too deep, and the
  // rest sit in skipped folders or are not regular media files.
  EXPECT_EQ(search_missing_media(map, missing, s), 3u);
  EXPECT_EQ(map.files, (std::vector<FileRemap>{{"C:\\Race1\\clip.MP4", "/footage/Race1/CLIP.mp4"},
                                               {"C:\\x\\six.mp4", "/footage/deep/1/2/3/4/5/six.mp4"},
                                               {"C:\\x\\root.mp4", "/Library/root.mp4"}}));

  // With the folder above the name shared, the lengths are not compared.
  RelinkMap again = with_roots({"/footage", "/Library"});
  const std::vector<MissingMedia> placed = {{"C:\\x\\5\\six.mp4", 99.0}, {"C:\\x\\6\\seven.mp4", {}},
                                            {"C:\\x\\.git\\hidden.mp4", {}}, {"C:\\Library\\root.mp4", 99.0},
                                            {"C:\\footage\\pipe.mp4", {}}};
  // Sharing the parent folder's name bypasses the mismatch between 99 s and 12 s. Depth, skipped
  // folders and special files still rule out the others.
  EXPECT_EQ(search_missing_media(again, placed, s), 2u);
  EXPECT_EQ(again.files, (std::vector<FileRemap>{{"C:\\x\\5\\six.mp4", "/footage/deep/1/2/3/4/5/six.mp4"},
                                                 {"C:\\Library\\root.mp4", "/Library/root.mp4"}}));
}

// A sole candidate that shares only its name is linked unless both lengths are known and
// differ (camera names repeat from card to card).
TEST(RelinkSearch, NameOnlyMatchRefusedOnlyForAClearlyDifferentLength) {
  struct Case {
    const char* what;
    std::optional<double> recorded;
    std::optional<double> found;
    std::size_t linked;
  };
  // A gap of 0.04 s passes and a gap of 0.06 s fails, so the tolerance lies between the two.
  const Case cases[] = {
      {"no recorded length", std::nullopt, 5.0, 1},
      {"no recorded length, unreadable file", std::nullopt, std::nullopt, 1},
      {"same length within tolerance", 1800.0, 1800.04, 1},
      {"clearly different length", 1800.0, 5.0, 0},
      {"just outside tolerance", 1800.0, 1800.06, 0},
      {"length of the found file unreadable", 1800.0, std::nullopt, 1},
  };
  MemoryFileSystem fs;
  fs.add_file("/cards/A/GX010001.MP4");
  for (const Case& c : cases) {
    RelinkSearchServices s = services(fs);
    s.probe_duration = [&](const std::filesystem::path&) { return c.found; };
    RelinkMap map = with_roots({"/cards"});
    EXPECT_EQ(search_missing_media(map, {{"/race/GX010001.MP4", c.recorded}}, s), c.linked) << c.what;
    if (c.linked) {
      EXPECT_EQ(map.files, (std::vector<FileRemap>{{"/race/GX010001.MP4", "/cards/A/GX010001.MP4"}})) << c.what;
    }
  }
}

TEST(RelinkSearch, BudgetSharedByAllRoots) {
  MemoryFileSystem fs;
  fs.add_file("/big/early.mp4");  // listed before the budget runs out
  for (int i = 0; i < 60'000; ++i) fs.add_file(fmt::format("/big/b/f{}.txt", i));
  fs.add_file("/big/b/late.mp4");
  fs.add_file("/later/other.mp4");
  RelinkMap map = with_roots({"/big", "/later"});
  const std::vector<MissingMedia> missing = {
      {"/x/big/early.mp4", {}}, {"/x/b/late.mp4", {}}, {"/x/later/other.mp4", {}}};
  const std::size_t before = fs.listings_opened();
  // Only early.mp4 is linked: late.mp4 lies in the listing that spends the budget, and other.mp4
  // is in a root that is never reached.
  EXPECT_EQ(search_missing_media(map, missing, services(fs)), 1u);
  EXPECT_EQ(map.files.size(), 1u);
  EXPECT_EQ(map.files[0].to, "/big/early.mp4");
  // /big, then /big/b, which spends the budget; /later is never listed.
  EXPECT_EQ(fs.listings_opened() - before, 2u);
}

TEST(RelinkSearch, StaysOnTheRootsFileSystemAndOutOfSystemFolders) {
  MemoryFileSystem fs;
  // The root and /mnt/usb sit on devices 1 and 2. The walk from / stays on device 1 and never
  // opens /proc, /sys or /dev, so only a.mp4 is found.
  fs.add_dir("/", 1);
  fs.add_file("/home/u/clip/a.mp4");
  fs.add_dir("/mnt/usb", 2);
  fs.add_file("/mnt/usb/clip/b.mp4");
  fs.add_file("/proc/clip/c.mp4");
  fs.add_file("/dev/clip/d.mp4");
  fs.add_file("/sys/clip/e.mp4");
  std::vector<std::string> opened;
  fs.on_open([&](const std::filesystem::path& p) { opened.push_back(p.string()); });
  RelinkMap map = with_roots({"/"});
  const std::vector<MissingMedia> missing = {
      {"/x/clip/a.mp4", {}}, {"/x/clip/b.mp4", {}}, {"/x/clip/c.mp4", {}}, {"/x/clip/d.mp4", {}}, {"/x/clip/e.mp4", {}}};
  EXPECT_EQ(search_missing_media(map, missing, services(fs)), 1u);
  EXPECT_EQ(map.files[0].to, "/home/u/clip/a.mp4");
  for (const std::string& folder : opened) {
    EXPECT_FALSE(folder.starts_with("/proc") || folder.starts_with("/sys") || folder.starts_with("/dev") ||
                 folder.starts_with("/mnt/usb"))
        << folder;
  }
  // A root on the other file system is walked, its own device being the one that counts.
  RelinkMap usb = with_roots({"/mnt/usb"});
  EXPECT_EQ(search_missing_media(usb, missing, services(fs)), 1u);
}

TEST(RelinkSearch, TimeBoxEndsTheWalkAndMatchesWhatWasFound) {
  MemoryFileSystem fs;
  fs.add_file("/r/a/first.mp4");
  for (int i = 0; i < 100; ++i) fs.add_file(fmt::format("/r/b/{}.txt", i));
  fs.add_file("/r/b/second.mp4");
  RelinkSearchServices s = services(fs);
  // A fake clock starting at zero; each run moves it 11 s, past the time limit, when one chosen
  // folder is opened.
  Clock::time_point t{};
  s.now = [&] { return t; };
  // The clock jumps past the limit as /r/b is opened (depth first: /r/b, then /r/a).
  fs.on_open([&](const std::filesystem::path& p) {
    if (p == "/r/b") t += 11s;
  });
  RelinkMap map = with_roots({"/r"});
  // The jump comes as /r/b opens, the first folder below /r. It ends the walk before either file
  // is matched, so nothing is linked.
  EXPECT_EQ(search_missing_media(map, {{"/x/b/second.mp4", {}}, {"/x/a/first.mp4", {}}}, s), 0u);

  Clock::time_point u{};
  s.now = [&] { return u; };
  fs.on_open([&](const std::filesystem::path& p) {
    if (p == "/r/a") u += 11s;
  });
  RelinkMap later = with_roots({"/r"});
  // Here the jump comes only as /r/a opens, after /r/b has been listed, so second.mp4 is still
  // matched.
  EXPECT_EQ(search_missing_media(later, {{"/x/b/second.mp4", {}}, {"/x/a/first.mp4", {}}}, s), 1u);
  EXPECT_EQ(later.files[0].to, "/r/b/second.mp4");
}

TEST(RelinkSearch, NothingListedWithoutRootsOrMissingFiles) {
  MemoryFileSystem fs;
  fs.add_file("/r/a.mp4");
  RelinkMap none;
  EXPECT_EQ(search_missing_media(none, {{"/x/a.mp4", {}}}, services(fs)), 0u);
  RelinkMap resolved = with_roots({"/r"});
  resolved.add_dir_remap("/x/a.mp4", "/r/a.mp4");
  // A file already resolved by a folder remap needs no search.
  EXPECT_EQ(search_missing_media(resolved, {{"/x/a.mp4", {}}}, services(fs)), 0u);
  // Neither run opens a single listing.
  EXPECT_EQ(fs.listings_opened(), 0u);
}

}  // namespace
}  // namespace datasource
