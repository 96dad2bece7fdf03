/*
 * Tests the builders of new document records. Generated group and annotation keys are an
 * 11-character prefix plus a version-four identifier, and a new media group has a fixed default
 * value. The JSON built from an imported asset leaves out unset optional fields, writes a whole
 * duration as an integer and drops a NaN duration. A non-finite time offset becomes the default
 * JsonValue.
 */
#include "datasource/edit/new_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "base/json/writer.h"
#include "datasource/tests/edit/edit_fixture.h"

namespace {

using namespace datasource;
using namespace edit_test;
using base::json::JsonValue;

TEST(NewKeys, PrefixAndVersionFourIdentifier) {
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  const std::string a = new_media_group_key(), b = new_media_group_key();
  EXPECT_NE(a, b);
  // 47 characters are the 11-character prefix followed by the 36-character identifier.
  ASSERT_EQ(a.size(), 47u);
  EXPECT_EQ(a.substr(0, 11), "MediaGroup_");
  EXPECT_TRUE(std::regex_match(a.substr(11), form)) << a;
  const std::string n = new_annotation_key();
  EXPECT_EQ(n.size(), 47u);
  EXPECT_TRUE(std::regex_match(n.substr(11), form)) << n;
  // An injected source gives a known key.
  const auto zeros = [](std::span<uint8_t> out) { std::fill(out.begin(), out.end(), 0); };
  EXPECT_EQ(new_annotation_key(zeros), "Annotation_00000000-0000-4000-8000-000000000000");
}

TEST(NewRecords, MediaGroup) {
  EXPECT_EQ(base::json::to_compact(new_media_group_value("MediaGroup_x", "")),
            R"({"key":"MediaGroup_x","name":"","assets":[],"muted":true})");
}

TEST(NewRecords, ImportedAsset) {
  ImportedAssetRecord r;
  r.key = "Asset_1";
  r.name = "GX01.MP4";
  r.kind = "Video";
  r.path = "/m/GX01.MP4";
  r.start_or_end = "Start";
  r.duration_seconds = 12.0;
  // With only the basic fields set, pathExists is true, timestamps is empty, the offset is 0,
  // userRotation is 0, and the duration 12.0 is written as 12.
  EXPECT_EQ(base::json::to_compact(asset_value_from_import(r)),
            R"({"key":"Asset_1","name":"GX01.MP4","kind":"Video","path":"/m/GX01.MP4","pathExists":true,"timestamps":[],"timeOffsetSeconds":0,"durationSeconds":12,"userRotation":0,"is360Video":false})");
  r.media_info = json(R"({"width": 1920})");
  r.file_start_time_components = json(R"({"year": 2024})");
  r.file_time_zone = "UTC";
  r.timestamps = {json(R"({"source": "SRT"})")};
  r.preferred_source_type = "SRT";
  r.time_offset_seconds = 1.5;
  // A NaN duration leaves durationSeconds out of the second output altogether.
  r.duration_seconds = std::nan("");
  r.rotate_degrees = 90;
  r.is_360_video = true;
  EXPECT_EQ(base::json::to_compact(asset_value_from_import(r)),
            R"({"key":"Asset_1","name":"GX01.MP4","kind":"Video","path":"/m/GX01.MP4","pathExists":true,"mediaInfo":{"width":1920},"fileStartTimeComponents":{"year":2024},"fileTimeZone":"UTC","timestamps":[{"source":"SRT"}],"preferredSourceType":"SRT","startOrEnd":"Start","timeOffsetSeconds":1.5,"rotateDegrees":90,"userRotation":0,"is360Video":true})");
  // An infinite offset is stored as the default JsonValue rather than as a number.
  r.time_offset_seconds = INFINITY;
  EXPECT_EQ(*asset_value_from_import(r).find("timeOffsetSeconds"), JsonValue());
}

}  // namespace
