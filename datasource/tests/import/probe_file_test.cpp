/*
 * Checks single-file probing. open_import_file_access reads a file's name, path and first bytes.
 * probe_import_file turns a path into either a ProbedFile or an Unreadable skip that carries the
 * failure text. The rotation checks need external media tools and are skipped without them.
 */
#include "datasource/import/probe_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "datasource/tests/support/media_fixtures.h"
#include "datasource/tests/temp_folder.h"

namespace datasource {
namespace {

// Returns the failure text of an Unreadable skip, or the marker "(probed)" when probing succeeded,
// so that a wrong outcome shows up as a readable mismatch.
std::string unreadable_text(const std::variant<ProbedFile, SkippedFile>& outcome) {
  const auto* skipped = std::get_if<SkippedFile>(&outcome);
  if (!skipped) return "(probed)";
  EXPECT_EQ(skipped->reason.kind, SkipKind::Unreadable);
  return skipped->reason.failure;
}

// The head holds the first bytes of the file, up to 64: 10 for a ten-byte file, none for an empty
// one, and 64 out of 1000.
TEST(ImportFileAccess, HeadIsAtMost64Bytes) {
  test_support::TempFolder tmp;
  const auto ten = tmp.write("ten.bin", "0123456789");
  const auto empty = tmp.write("empty.bin", "");
  const auto big = tmp.write("big.bin", std::string(1000, 'a'));
  auto a = open_import_file_access(ten);
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a->head.size(), 10u);
  EXPECT_EQ(a->name, "ten.bin");
  EXPECT_EQ(a->path, ten);
  EXPECT_EQ(open_import_file_access(empty)->head.size(), 0u);
  EXPECT_EQ(open_import_file_access(big)->head.size(), 64u);
}

TEST(ProbeImportFile, FailuresAreUnreadableWithTheirText) {
  test_support::TempFolder tmp;
  const auto missing = tmp.path() / "missing.mp4";
  const auto pipe = tmp.path() / "pipe.mp4";
  // Creates a named pipe with owner read and write permission; probing it must not wait for a
  // writer.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const auto notes = tmp.write("notes.txt", "just words");
  const auto bad_name = tmp.write("bad\xff.jpg", "x");
  // A folder is no file either, and a FIFO never blocks the probe.
  EXPECT_EQ(unreadable_text(probe_import_file(missing, "UTC", true)),
            "open " + missing.string() + ": No such file or directory");
  EXPECT_EQ(unreadable_text(probe_import_file(pipe, "UTC", true)), "open " + pipe.string() + ": not a regular file");
  EXPECT_EQ(unreadable_text(probe_import_file(tmp.path(), "UTC", true)),
            "open " + tmp.path().string() + ": not a regular file");
  // A regular file that opens but is no video, audio or image fails later, with the type
  // detector's own text.
  EXPECT_EQ(unreadable_text(probe_import_file(notes, "UTC", true)), "unable to detect asset type (video/audio/image)");
  // A path that is not UTF-8 text cannot be stored in the document.
  EXPECT_EQ(unreadable_text(probe_import_file(bad_name, "UTC", true)), kPathNotUtf8);
}

TEST(ProbeImportFile, VideoKeepsItsFirstTrackRotation) {
  // The test is skipped when ffmpeg, exiftool or mediainfo is missing.
  if (!testing::media_tools_available()) GTEST_SKIP() << "ffmpeg, exiftool or mediainfo missing";
  test_support::TempFolder tmp;
  const auto plain = tmp.path() / "plain.mp4";
  const auto turned = tmp.path() / "turned.mp4";
  ASSERT_TRUE(testing::detail::ffmpeg(plain, {"-f", "lavfi", "-i", testing::detail::kPicture, "-c:v", "libx264",
                                              "-metadata", "creation_time=2024-06-01T12:03:10Z"}));
  // Copies the streams unchanged and only sets rotate metadata on the first video stream; the test
  // accepts either 90 or 270 for it.
  ASSERT_TRUE(testing::detail::ffmpeg(turned, {"-i", plain.string(), "-c", "copy", "-metadata:s:v:0", "rotate=90"}));
  auto probed = probe_import_file(turned, "Europe/Berlin", true);
  ASSERT_TRUE(std::holds_alternative<ProbedFile>(probed)) << unreadable_text(probed);
  const ProbedFile& file = std::get<ProbedFile>(probed);
  EXPECT_EQ(file.path, turned);
  EXPECT_EQ(file.analysis.kind, MediaKind::Video);
  ASSERT_TRUE(file.video_track_value);
  EXPECT_TRUE(*file.video_track_value == 90 || *file.video_track_value == 270) << *file.video_track_value;

  auto upright = probe_import_file(plain, "Europe/Berlin", true);
  ASSERT_TRUE(std::holds_alternative<ProbedFile>(upright));
  // Without rotate metadata, the first track's value is 0.
  EXPECT_EQ(std::get<ProbedFile>(upright).video_track_value, 0u);
}

}  // namespace
}  // namespace datasource
