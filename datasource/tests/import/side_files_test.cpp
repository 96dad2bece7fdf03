/*
 * Checks how camera side files are sorted out before probing. find_srt_companions splits paths
 * into those to probe and those skipped as previews, thumbnails or subtitles, keeping input order.
 * file_role_label gives the label shown for each skip reason.
 */
#include "datasource/import/side_files.h"

#include <gtest/gtest.h>

namespace datasource {
namespace {

using Paths = std::vector<std::filesystem::path>;

TEST(SideFiles, CameraSideFilesAreSetAside) {
  // An upper-case .SRT counts as read for a timestamp only beside a .MP4 of the same stem in
  // exactly that case; any other subtitle file is plain Subtitles. Files with no extension, a
  // trailing dot, or a name that is not UTF-8 pass through to probing.
  const Paths files = {"/f/VID1.MP4", "/f/VID1.SRT", "/f/clip.MP4",  "/f/clip.srt", "/f/VID1.LRV",
                       "/f/VID1.THM", "/f/notes.txt", "/f/noext",    "/f/trail.",  "/f/x.Srt",
                       "/f/a.mp4",    "/f/a.SRT",    "/f/\xff.thm"};
  const SideFileSplit split = find_srt_companions(files);
  EXPECT_EQ(split.to_probe, (Paths{"/f/VID1.MP4", "/f/clip.MP4", "/f/notes.txt", "/f/noext", "/f/trail.", "/f/a.mp4",
                                   "/f/\xff.thm"}));
  const std::vector<SkippedFile> expected = {
      {"/f/VID1.SRT", {SkipKind::SubtitlesAsTimestamp, {}}},
      {"/f/clip.srt", {SkipKind::Subtitles, {}}},  // only ".MP4" with ".SRT" is a pair
      {"/f/VID1.LRV", {SkipKind::LowResolutionPreview, {}}},
      {"/f/VID1.THM", {SkipKind::Thumbnail, {}}},
      {"/f/x.Srt", {SkipKind::Subtitles, {}}},
      {"/f/a.SRT", {SkipKind::Subtitles, {}}},  // its video is ".mp4"
  };
  EXPECT_EQ(split.skipped, expected);
}

TEST(SideFiles, CompanionPathsCompareAsPaths) {
  // Of these three inputs only the first yields a companion name; the name that is not UTF-8 and
  // the bare MP4 yield none.
  const auto companions = add_srt_companion_names({"C:\\race\\GX01.MP4", "/x/\xfe.MP4", "MP4"});
  // The pair still matches although the drive letter case and the separators differ.
  const SideFileSplit split = find_srt_companions({"C:\\race\\GX01.MP4", "c:/race/GX01.SRT"});
  EXPECT_EQ(companions.size(), 1u);
  ASSERT_EQ(split.skipped.size(), 1u);
  EXPECT_EQ(split.skipped[0].reason.kind, SkipKind::SubtitlesAsTimestamp);
}

TEST(SideFiles, RoleLabels) {
  EXPECT_EQ(file_role_label({SkipKind::LowResolutionPreview, {}}), "low-resolution preview");
  EXPECT_EQ(file_role_label({SkipKind::Thumbnail, {}}), "thumbnail");
  EXPECT_EQ(file_role_label({SkipKind::SubtitlesAsTimestamp, {}}), "subtitles, read as a timestamp");
  EXPECT_EQ(file_role_label({SkipKind::Subtitles, {}}), "subtitles");
  // For an unreadable file, the label is its failure text.
  EXPECT_EQ(file_role_label(SkipReason::unreadable("open x: gone")), "open x: gone");
}

}  // namespace
}  // namespace datasource
