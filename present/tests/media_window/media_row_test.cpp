/*
 * Tests how a document asset becomes a MediaRow and its related facts. media_format_text picks a
 * codec label from the tracks, media_display_zone picks a known zone, media_row_from_asset checks
 * the file on disk and works out start times, and file_time_facts gives the placing time.
 * media_rows_time_span joins rows into one span. One fixture writes a real file in a temporary
 * folder so the missing-file check can be tested against the disk.
 */
#include "present/media_window/media_row.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include <unistd.h>

namespace present {
namespace {

// A track of the given type, with an optional format string.
datasource::MediaTrack track(std::string type, std::optional<std::string> format) {
  datasource::MediaTrack t;
  t.type = std::move(type);
  t.format = std::move(format);
  return t;
}

// media_info is left unset when no tracks are given, which is how the no-media-info case is built.
datasource::Asset asset_with_tracks(std::optional<std::string> kind, std::vector<datasource::MediaTrack> tracks) {
  datasource::Asset asset;
  asset.kind = std::move(kind);
  asset.name = "clip.mp4";
  if (!tracks.empty()) asset.media_info = datasource::MediaInfo{std::move(tracks)};
  return asset;
}

// Only the first Video track's format is read. If it is absent or blank, the search falls through
// to Image and then Audio tracks.
TEST(MediaRowFormat, TracksAreSearchedVideoThenImageThenAudio) {
  struct Case {
    const char* what;
    std::optional<std::string> kind;
    std::vector<datasource::MediaTrack> tracks;
    std::optional<std::string> expected;
  };
  // Known format names are mapped: HEVC becomes H.265 (HEVC) for video and HEIC for a photo, AVC
  // becomes H.264, PCM becomes WAV, MPEG Audio becomes MP3. Names are trimmed but compared
  // exactly, so "avc" is kept as written. The leading word follows the asset's kind: an unknown or
  // missing kind leaves the codec alone.
  const std::vector<Case> cases = {
      {"video hevc", "Video", {track("Video", "HEVC")}, "Video / H.265 (HEVC)"},
      {"video avc", "Video", {track("Video", "AVC")}, "Video / H.264"},
      {"lower-case avc is kept", "Video", {track("Video", "avc")}, "Video / avc"},
      {"image hevc, blanks trimmed", "Image", {track("Image", "  HEVC \t")}, "Photo / HEIC"},
      {"image jpeg", "Image", {track("Image", "JPEG")}, "Photo / JPEG"},
      {"video without format falls to audio pcm", "Video", {track("Video", std::nullopt), track("Audio", "PCM")},
       "Video / WAV"},
      {"second video track never read", "Video",
       {track("Video", std::nullopt), track("Video", "AVC"), track("Audio", "MPEG Audio")}, "Video / MP3"},
      {"blank video format also falls through", "Audio", {track("Video", "   "), track("Audio", "AAC")}, "Audio / AAC"},
      {"kind word follows the asset, not the track", "Audio", {track("Video", "AVC")}, "Audio / H.264"},
      {"unknown kind shows the codec alone", "Movie", {track("Video", "HEVC")}, "H.265 (HEVC)"},
      {"no kind at all", std::nullopt, {track("Audio", "PCM")}, "WAV"},
      {"no media info", "Video", {}, std::nullopt},
      {"no track of a known type", "Video", {track("General", "MPEG-4")}, std::nullopt},
      {"type compared exactly", "Video", {track("video", "AVC")}, std::nullopt},
  };
  // Each case's description is streamed into the failure message.
  for (const Case& c : cases) {
    EXPECT_EQ(media_format_text(asset_with_tracks(c.kind, c.tracks)), c.expected) << c.what;
  }
}

// The file's own zone wins. The event zone is used only when the file has none, and any zone name
// that is not recognised falls back to UTC.
TEST(MediaRowZone, UnknownZonesShowAsUtc) {
  datasource::Asset asset;
  EXPECT_EQ(media_display_zone(asset, std::nullopt), "UTC");
  EXPECT_EQ(media_display_zone(asset, "Europe/Berlin"), "Europe/Berlin");
  EXPECT_EQ(media_display_zone(asset, "Nowhere/Special"), "UTC");
  asset.file_time_zone = "Mars/Olympus";
  // An unknown zone on the file does not fall back to the event zone; it becomes UTC.
  EXPECT_EQ(media_display_zone(asset, "Europe/Berlin"), "UTC");  // the event zone does not stand in
  asset.file_time_zone = "America/New_York";
  EXPECT_EQ(media_display_zone(asset, "Europe/Berlin"), "America/New_York");
}

// A folder of its own with one existing file, removed afterwards.
class MediaRowFiles : public ::testing::Test {
 protected:
  // The folder name includes the process id, so concurrent test runs use separate folders.
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("media-row-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    // The stream is a temporary, so here.mp4 is written and closed before any test runs.
    std::ofstream(folder_ / "here.mp4") << "x";
  }
  // Removes the folder and everything in it, even if the test failed.
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

// A row is marked missing only when its expected file is not found on disk under the folder.
TEST_F(MediaRowFiles, MissingFilesCarryTheirExpectedPathAndAudioFlag) {
  datasource::RelinkMap relinks;
  datasource::Asset found;
  found.name = "here.mp4";
  found.relative_path_components = {"here.mp4"};
  found.kind = "Video";
  // The relative path components lead to the file written in SetUp, so the row is not missing.
  EXPECT_FALSE(media_row_from_asset(found, folder_, relinks, std::nullopt).missing);

  datasource::Asset gone;
  gone.name = "gone.wav";
  gone.kind = "Audio";
  // With no path components, the expected path is the folder joined with the asset's name. The
  // audio flag follows an exact "Audio" kind.
  const MediaRow row = media_row_from_asset(gone, folder_, relinks, std::nullopt);
  ASSERT_TRUE(row.missing);
  EXPECT_EQ(row.missing->expected_path, folder_ / "gone.wav");
  EXPECT_TRUE(row.missing->audio);

  // The kind is compared case-sensitively, so "audio" still leaves the file missing but no longer
  // flagged as audio.
  gone.kind = "audio";  // not exactly "Audio"
  ASSERT_TRUE(media_row_from_asset(gone, folder_, relinks, std::nullopt).missing);
  EXPECT_FALSE(media_row_from_asset(gone, folder_, relinks, std::nullopt).missing->audio);

  // With nothing to look for, the row is not missing and its name shows "?", whether the name is
  // absent or empty.
  datasource::Asset nowhere;  // no path, no components, no name: nothing to look for
  nowhere.kind = "Video";
  const MediaRow unnamed = media_row_from_asset(nowhere, folder_, relinks, std::nullopt);
  EXPECT_FALSE(unnamed.missing);
  EXPECT_EQ(unnamed.name, "?");
  nowhere.name = "";
  EXPECT_EQ(media_row_from_asset(nowhere, folder_, relinks, std::nullopt).name, "?");
}

// start is the file start plus the asset's time offset; file_start is the file start alone.
TEST(MediaRowTimes, FileStartIsTheStartWithoutTheOffset) {
  datasource::Asset asset;
  asset.kind = "Video";
  // 0:16:40 after the epoch is 1000 s, so with the 2.5 s offset start is 1002.5.
  asset.file_start_time_components = base::TimeComponents{1970, 0, 1, 0, 16, 40, 0};  // 1000 s
  asset.time_offset_seconds = 2.5;
  const MediaRow row = media_row_from_asset(asset, "/nonexistent", {}, "UTC");
  ASSERT_TRUE(row.start);
  EXPECT_DOUBLE_EQ(*row.start, 1002.5);
  ASSERT_TRUE(row.file_start);
  EXPECT_DOUBLE_EQ(*row.file_start, 1000.0);
  EXPECT_EQ(row.offset, 2.5);

  // The zone of the file decides the instant: 10:00 in UTC+2 is 08:00 UTC.
  asset.time_offset_seconds = 0;
  // The components are read in the file's own zone when it has one, and otherwise in the fallback
  // "UTC".
  asset.file_start_time_components = base::TimeComponents{2024, 5, 1, 10, 0, 0, 0};
  asset.file_time_zone = "Europe/Berlin";
  const MediaRow berlin = media_row_from_asset(asset, "/nonexistent", {}, "UTC");
  asset.file_time_zone.reset();
  const MediaRow utc = media_row_from_asset(asset, "/nonexistent", {}, "UTC");
  ASSERT_TRUE(berlin.file_start && utc.file_start);
  // 10:00 in Berlin in June is 08:00 UTC, two hours earlier than 10:00 UTC, hence 7200 s.
  EXPECT_DOUBLE_EQ(*utc.file_start - *berlin.file_start, 7200.0);

  // Without file start components, the row has neither time.
  datasource::Asset timeless;
  timeless.kind = "Video";
  const MediaRow none = media_row_from_asset(timeless, "/nonexistent", {}, "UTC");
  EXPECT_FALSE(none.start);
  EXPECT_FALSE(none.file_start);

  // A non-finite offset gives no start rather than a made-up one.
  asset.time_offset_seconds = std::numeric_limits<double>::quiet_NaN();
  // A NaN offset removes file_start too, not only start.
  const MediaRow nan = media_row_from_asset(asset, "/nonexistent", {}, "UTC");
  EXPECT_FALSE(nan.start);
  EXPECT_FALSE(nan.file_start);
}

// file_time_facts gives a placing time only when the components form a valid date. An End reading
// shifts it by the duration.
TEST(MediaRowFacts, PlacingTimeNeedsAValidDateAndShiftsEndReadings) {
  datasource::Asset asset;
  asset.kind = "Video";
  asset.name = "a.mp4";
  // Month 1 counted from zero is February, which comes out as month 2 in PlacingTime below.
  asset.file_start_time_components = base::TimeComponents{2024, 1, 29, 12, 30, 15, 0};  // 29 February
  asset.duration_seconds = 60;
  asset.start_or_end = "End";
  const MediaRow row = media_row_from_asset(asset, "/nonexistent", {}, "UTC");
  FileTimeFacts facts = file_time_facts(asset, row);
  ASSERT_TRUE(facts.placing_time);
  // end_shift is the 60 s duration because the reading is End.
  EXPECT_EQ(*facts.placing_time, (PlacingTime{60, 2024, 2, 29, 12, 30, 15}));
  EXPECT_EQ(facts.start_or_end, "End");
  EXPECT_EQ(facts.name, "a.mp4");

  // 2023 has no 29 February, so the placing time is dropped rather than moved.
  asset.file_start_time_components->year = 2023;  // no 29 February
  EXPECT_FALSE(file_time_facts(asset, row).placing_time);

  asset.file_start_time_components->year = 2024;
  // A missing reading defaults to "Start", which gives no shift.
  asset.start_or_end.reset();
  facts = file_time_facts(asset, row);
  EXPECT_EQ(facts.start_or_end, "Start");
  EXPECT_EQ(facts.placing_time->end_shift, 0);

  // A kind that is not recognised yields no timestamp candidates.
  asset.kind = "Thing";  // unknown kinds offer no candidates
  EXPECT_TRUE(file_time_facts(asset, media_row_from_asset(asset, "/nonexistent", {}, "UTC")).candidates.empty());
}

// The span starts at the earliest row start and ends at the latest start plus duration. A duration
// that is not plausible counts as zero length.
TEST(MediaRowSpan, SkipsRowsWithoutStartAndIgnoresImplausibleDurations) {
  auto row = [](std::optional<double> start, std::optional<double> duration) {
    MediaRow r;
    r.start = start;
    r.duration = duration;
    return r;
  };
  // With no row that has a start, there is no span.
  EXPECT_FALSE(media_rows_time_span({row(std::nullopt, 10.0)}));
  // Rows with no start or a NaN start are skipped. The 100 + 50 row gives the end 150, the 90 row
  // with a negative duration gives the start 90, and the 120 row's 1e9 duration is ignored.
  const auto span = media_rows_time_span({row(100, 50), row(std::nullopt, 1e9), row(90, -5), row(120, 1e9),
                                          row(std::numeric_limits<double>::quiet_NaN(), 1)});
  ASSERT_TRUE(span);
  EXPECT_EQ(*span, (MediaTimeSpan{90, 150}));
  // Negative zero counts as plausible, while a duration of 365 days or an infinite one does not.
  EXPECT_TRUE(plausible_media_duration(-0.0));
  EXPECT_FALSE(plausible_media_duration(31'536'000.0));
  EXPECT_FALSE(plausible_media_duration(std::numeric_limits<double>::infinity()));
}

}  // namespace
}  // namespace present
