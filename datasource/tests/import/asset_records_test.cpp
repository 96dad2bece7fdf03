/*
 * Tests how probed media files become import records. build_asset_records turns each ProbedFile
 * into an ImportedAssetRecord, choosing a preferred timestamp source, a time zone, a rotation and
 * a fresh key. looks_like_360_video reads a media description. build_imported_assets keeps the
 * records that read back and adds the others to the scan's skipped list. The helpers build files
 * whose first timestamp candidate sets their time and zone, so each test changes only the member
 * it checks.
 */
#include "datasource/import/asset_records.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "base/json/parse.h"

namespace datasource {
namespace {
namespace asset_records_test {

// Parses JSON text, failing the current test on bad text and returning a default value so the test
// can go on to its other checks.
base::json::JsonValue json(std::string_view text) {
  auto value = base::json::parse_json_value(text);
  EXPECT_TRUE(value.ok()) << text;
  return value.ok() ? std::move(*value) : base::json::JsonValue();
}

// A UTC timestamp from the given source at a fixed day and hour, so tests vary only its second and
// millisecond.
KnownTimestamp stamp(SourceType source, int second, int millisecond = 0) {
  KnownTimestamp t;
  t.source = source;
  t.time_components = {2024, 5, 1, 12, 0, second, millisecond};
  t.time_zone = "UTC";
  return t;
}

// The file's time and zone copy the first candidate's and stay unset when there is none; every
// file gets the same duration of 12.5 seconds and the same General plus AVC Video description.
ProbedFile video(std::filesystem::path path, std::vector<KnownTimestamp> candidates) {
  ProbedFile file;
  file.path = std::move(path);
  file.analysis.kind = MediaKind::Video;
  file.analysis.candidates = std::move(candidates);
  if (!file.analysis.candidates.empty()) {
    file.analysis.time_components = file.analysis.candidates[0].time_components;
    file.analysis.time_zone = file.analysis.candidates[0].time_zone;
  }
  file.analysis.duration_seconds = 12.5;
  file.analysis.media_info = json(R"({"tracks": [{"@type": "General"}, {"@type": "Video", "Format": "AVC"}]})");
  return file;
}

TEST(ImportedAssetRecords, RecordMembers) {
  ProbedFile file = video("/cards/A/GX010001.MP4", {stamp(SourceType::MediaEncodedDate, 1)});
  file.video_track_value = 90;
  const std::vector<ImportedAssetRecord> records = build_asset_records({file}, "Europe/Berlin");
  ASSERT_EQ(records.size(), 1u);
  const ImportedAssetRecord& r = records[0];
  EXPECT_EQ(r.name, "GX010001.MP4");
  EXPECT_EQ(r.path, "/cards/A/GX010001.MP4");
  EXPECT_EQ(r.kind, "Video");
  EXPECT_EQ(r.preferred_source_type, "MediaEncodedDate");
  EXPECT_EQ(r.start_or_end, "Start");
  EXPECT_EQ(r.file_time_zone, "UTC");  // the first candidate's own zone
  EXPECT_EQ(r.duration_seconds, 12.5);
  EXPECT_EQ(r.rotate_degrees, 90);  // the first video track's, as the analysis has none
  EXPECT_EQ(r.time_offset_seconds, 0);
  EXPECT_FALSE(r.is_360_video);
  EXPECT_EQ(r.timestamps.size(), 1u);
  EXPECT_EQ(r.media_info, file.analysis.media_info);

  // No candidate: no preferred source, and the import's zone.
  ProbedFile bare = video("/x/a.mov", {});
  bare.analysis.time_zone.reset();
  const ImportedAssetRecord none = build_asset_records({bare}, "Europe/Berlin")[0];
  EXPECT_FALSE(none.preferred_source_type);
  EXPECT_EQ(none.file_time_zone, "Europe/Berlin");
  EXPECT_FALSE(none.rotate_degrees);
  // Each optional member left unset is left out of the value as a key, not written as an empty
  // one.
  const auto value = asset_value_from_import(none);
  EXPECT_FALSE(value.find("preferredSourceType"));
  EXPECT_FALSE(value.find("startOrEnd"));
  EXPECT_FALSE(value.find("rotateDegrees"));

  // An image keeps the rotation its own metadata gave.
  ProbedFile photo = video("/x/p.jpg", {stamp(SourceType::MediaEncodedDate, 1)});
  photo.analysis.kind = MediaKind::Image;
  photo.analysis.rotation = 0;
  photo.analysis.duration_seconds = 10;
  // The track's 180 differs from the image's own 0, so the expected 0 shows which of the two the
  // record takes.
  photo.video_track_value = 180;
  const ImportedAssetRecord image = build_asset_records({photo}, "UTC")[0];
  EXPECT_EQ(image.kind, "Image");
  EXPECT_EQ(image.rotate_degrees, 0);
  EXPECT_EQ(image.duration_seconds, 10);
}

TEST(ImportedAssetRecords, FreshKeysPerRecord) {
  const std::vector<ProbedFile> files = {video("/a.mp4", {stamp(SourceType::MediaEncodedDate, 1)}),
                                         video("/b.mp4", {stamp(SourceType::MediaEncodedDate, 30)})};
  const auto records = build_asset_records(files, "UTC");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_NE(records[0].key, records[1].key);
  // "Asset_" followed by a lowercase version-4 UUID: the 4 fixes the version digit, and 8, 9, a or
  // b opens the variant group.
  const std::regex form("Asset_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  for (const auto& r : records) EXPECT_TRUE(std::regex_match(r.key, form)) << r.key;
}

TEST(ImportedAssetRecords, EncodedDatesSharedWithinOneSecond) {
  // Files of one scan whose encoded dates share a whole second start at their time codes.
  struct Case {
    int second_a, ms_a, second_b, ms_b;
    const char* preferred;
  };
  // First case: a and b are encoded at 1.100 and 1.900, the same whole second, so every file, c
  // included, prefers its time code. Second case: 1.900 and 2.100 are only 200 ms apart but fall
  // in different seconds, so all three keep their encoded dates.
  for (const Case& c : std::vector<Case>{{1, 100, 1, 900, "QuicktimeTimeCode"}, {1, 900, 2, 100, "MediaEncodedDate"}}) {
    const std::vector<ProbedFile> files = {
        video("/a.mov", {stamp(SourceType::MediaEncodedDate, c.second_a, c.ms_a), stamp(SourceType::QuicktimeTimeCode, 5)}),
        video("/b.mov", {stamp(SourceType::MediaEncodedDate, c.second_b, c.ms_b), stamp(SourceType::QuicktimeTimeCode, 7)}),
        video("/c.mov", {stamp(SourceType::MediaEncodedDate, 40), stamp(SourceType::QuicktimeTimeCode, 9)})};
    for (const auto& r : build_asset_records(files, "UTC")) EXPECT_EQ(r.preferred_source_type, c.preferred) << r.path;
  }
}

TEST(ImportedAssetRecords, LooksLike360Video) {
  struct Case {
    const char* info;
    bool expected;
  };
  // 3840×1920 counts whether given as numbers, strings, padded strings or with a decimal point.
  // 1920×1080, a zero or missing height, a non-numeric width, a tracks member that is not an
  // array, and null all give false. The mixed list also shows that an audio track and a non-object
  // entry are skipped when looking for the first video track.
  const std::vector<Case> cases = {
      {R"({"tracks": [{"@type": "Video", "Width": "3840", "Height": "1920"}]})", true},
      {R"({"tracks": [{"@type": "Video", "Width": 3840, "Height": 1920}]})", true},
      {R"({"tracks": [{"@type": "Video", "Width": " 3840 ", "Height": "1920.0"}]})", true},
      {R"({"tracks": [{"@type": "Video", "Width": "1920", "Height": "1080"}]})", false},
      {R"({"tracks": [{"@type": "Video", "Width": "3840", "Height": "0"}]})", false},
      {R"({"tracks": [{"@type": "Video", "Width": "3840"}]})", false},
      {R"({"tracks": [{"@type": "Video", "Width": "wide", "Height": "1920"}]})", false},
      {R"({"tracks": [{"@type": "Audio", "Width": 3840, "Height": 1920}, 7,
                      {"@type": "Video", "Width": 1920, "Height": 1080},
                      {"@type": "Video", "Width": 3840, "Height": 1920}]})",
       false},  // only the first video track counts
      {R"({"tracks": {"@type": "Video"}})", false},
      {"null", false},
  };
  for (const Case& c : cases) EXPECT_EQ(looks_like_360_video(json(c.info)), c.expected) << c.info;
}

TEST(ImportedAssetRecords, RecordsThatDoNotReadBackAreSkipped) {
  ImportScanResult result;
  result.probed = {video("/good.mp4", {stamp(SourceType::MediaEncodedDate, 1)}),
                   video("/odd.mp4", {stamp(SourceType::MediaEncodedDate, 2)})};
  // A bare JSON string in place of the description. The record built from it does not read back,
  // so the file joins skipped with an unreadable reason, listed after the skips the scan already
  // found.
  result.probed[1].analysis.media_info = json(R"("not a description")");
  result.skipped = {{"/x.THM", {SkipKind::Thumbnail, {}}}};
  const ImportedAssets assets = build_imported_assets(result, "UTC");
  ASSERT_EQ(assets.records.size(), 1u);
  EXPECT_EQ(assets.records[0].path, "/good.mp4");
  ASSERT_EQ(assets.skipped.size(), 2u);
  EXPECT_EQ(assets.skipped[0].path, "/x.THM");
  EXPECT_EQ(assets.skipped[1], (SkippedFile{"/odd.mp4", SkipReason::unreadable(
                                                            "the import could not build a usable record for this file")}));
}

}  // namespace asset_records_test
}  // namespace
}  // namespace datasource
