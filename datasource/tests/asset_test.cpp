/*
 * Checks that Asset and MediaGroup records read the same through both JSON routes (the direct text
 * reader and the parsed-tree reader) via read_both, and that bad input fails on both with one
 * message via fail_both. The cases cover defaults for absent or null members, the positional array
 * form, values member by member, and type errors. They also cover repeated members, where the text
 * route rejects the input and the tree route keeps the last value.
 */
#include "datasource/document/asset.h"

#include <gtest/gtest.h>

#include "both_routes.h"
#include "datasource/document/media_group.h"

namespace {

using datasource::Asset;
using datasource::MediaGroup;
using test_support::fail_both;
using test_support::read_both;

// An empty object, an array of nulls and explicit null members all give the default record, so a
// null member counts the same as an absent one.
TEST(AssetJson, EmptyAndNullFormsGiveDefaults) {
  const Asset empty = read_both<Asset>("{}");
  EXPECT_EQ(empty, Asset{});
  EXPECT_FALSE(empty.key);
  EXPECT_TRUE(empty.relative_path_components.empty());
  EXPECT_TRUE(empty.timestamps.empty());
  EXPECT_EQ(empty.time_offset_seconds, 0.0);
  EXPECT_FALSE(empty.is_360_video);
  // The loop adds 19 more nulls after the first, so the array has 20 entries, the positional form
  // that Asset reads here.
  std::string nulls = "[null";
  for (int i = 1; i < 20; ++i) nulls += ", null";
  nulls += "]";
  EXPECT_EQ(read_both<Asset>(nulls), Asset{});
  EXPECT_EQ(read_both<Asset>(
                R"({"timeOffsetSeconds": null, "is360Video": null, "timestamps": null, "relativePathComponents": null})"),
            Asset{});
  // Members the record does not know are skipped without error and change nothing.
  EXPECT_EQ(read_both<Asset>(R"({"pathExists": true})"), Asset{});
  // Member names are case-sensitive, so "Key" is an unknown member and key stays unset.
  EXPECT_FALSE(read_both<Asset>(R"({"Key": "a"})").key);
}

TEST(AssetJson, Members) {
  const Asset a = read_both<Asset>(R"({
    "key": "Asset_1", "name": "GX010001.MP4", "kind": "Photo", "path": "C:\\Races\\GX010001.MP4",
    "relativePathComponents": ["media", "GX010001.MP4"],
    "fileStartTimeComponents": [2024, 5, 1, 10, 0, 0],
    "fileTimeZone": "Europe/Berlin", "startOrEnd": "Middle", "timeOffsetSeconds": -2.5,
    "durationSeconds": 60, "preferredSourceType": "EXIF",
    "timestamps": [{"source": "EXIF"}, ["GPMF", null, null, null]],
    "mediaInfo": {"tracks": [{"@type": "Audio"}]}, "is360Video": true, "rotateDegrees": 90,
    "userRotation": 180.0, "fallbackYoutubeId": "y", "fallbackUrl": "f", "url": "u", "kwixMediaFileId": "k"})");
  EXPECT_EQ(a.kind, "Photo");
  EXPECT_EQ(a.path, "C:\\Races\\GX010001.MP4");
  EXPECT_EQ(a.relative_path_components, (std::vector<std::string>{"media", "GX010001.MP4"}));
  // The six given components read with the seventh left at zero.
  EXPECT_EQ(a.file_start_time_components, (datasource::TimeComponents{2024, 5, 1, 10, 0, 0, 0}));
  EXPECT_EQ(a.start_or_end, "Middle");
  EXPECT_EQ(a.time_offset_seconds, -2.5);
  EXPECT_EQ(a.duration_seconds, 60.0);
  // Entries of timestamps are read from both the object form and the positional array form.
  EXPECT_EQ(a.timestamps.size(), 2u);
  EXPECT_EQ(a.media_info->tracks.size(), 1u);
  EXPECT_TRUE(a.is_360_video);
  EXPECT_EQ(a.rotate_degrees, 90.0);
  EXPECT_EQ(a.user_rotation, 180.0);
  EXPECT_EQ(a.kwix_media_file_id, "k");
}

TEST(AssetJson, Failures) {
  // No coercion between JSON types takes place: a quoted number is not an f64 and an integer is
  // not a boolean.
  fail_both<Asset>(R"({"timeOffsetSeconds": "12"})", "invalid type: string \"12\", expected f64");
  fail_both<Asset>(R"({"is360Video": 1})", "invalid type: integer `1`, expected a boolean");
  fail_both<Asset>(R"({"relativePathComponents": ["a", null]})", "invalid type: null, expected a string");
  fail_both<Asset>(R"({"mediaInfo": "x"})", "invalid type: string \"x\", expected struct MediaInfo");
  // Errors inside nested records surface unchanged; here a one-element TimeComponents array fails
  // against its seven-element form.
  fail_both<Asset>(R"({"timestamps": [{"timeComponents": [2024]}]})",
                   "invalid length 1, expected struct TimeComponents with 7 elements");
  // A repeated member is where the routes split: the text reader rejects it, while the tree keeps
  // only the last value, so url reads as "b".
  const char* twice = R"({"url": "a", "url": "b"})";
  EXPECT_EQ(test_support::without_position(test_support::text_route<Asset>(twice).error()),
            "duplicate field `url`");
  EXPECT_EQ(test_support::tree_route<Asset>(twice)->url, "b");
}

TEST(MediaGroupJson, FormsAndDefaults) {
  EXPECT_EQ(read_both<MediaGroup>("{}"), MediaGroup{});
  EXPECT_EQ(read_both<MediaGroup>(R"({"muted": null, "assets": null})"), MediaGroup{});
  // The array form has four entries, and trailing ones may be left out down to two, as the next
  // cases show. One entry or none fails.
  EXPECT_EQ(read_both<MediaGroup>("[null, null, null, null]"), MediaGroup{});
  const auto two = read_both<MediaGroup>(R"(["g1", "Bow camera"])");
  EXPECT_EQ(two.key, "g1");
  EXPECT_EQ(two.name, "Bow camera");
  EXPECT_FALSE(two.muted);
  EXPECT_TRUE(read_both<MediaGroup>(R"(["g1", "Bow camera", true])").muted);
  // Names are case-sensitive here too: "Muted" is ignored and muted stays false.
  EXPECT_FALSE(read_both<MediaGroup>(R"({"Muted": true})").muted);
  EXPECT_EQ(read_both<MediaGroup>(R"({"assets": [{}, {"key": "b"}]})").assets.size(), 2u);
}

TEST(MediaGroupJson, Failures) {
  fail_both<MediaGroup>(R"(["g1"])", "invalid length 1, expected struct MediaGroup with 4 elements");
  fail_both<MediaGroup>("[]", "invalid length 0, expected struct MediaGroup with 4 elements");
  fail_both<MediaGroup>(R"({"muted": 1})", "invalid type: integer `1`, expected a boolean");
  fail_both<MediaGroup>(R"({"muted": "true"})", "invalid type: string \"true\", expected a boolean");
  fail_both<MediaGroup>(R"({"assets": {}})", "invalid type: map, expected a sequence");
  fail_both<MediaGroup>(R"({"assets": [null]})", "invalid type: null, expected struct Asset");
  // A top-level null is not a MediaGroup, unlike a null member, which only means absent.
  fail_both<MediaGroup>("null", "invalid type: null, expected struct MediaGroup");
  // The same split as for Asset: a duplicate key fails on the text route, and the last value wins
  // on the tree route.
  const char* twice = R"({"key": "a", "key": "b"})";
  EXPECT_EQ(test_support::without_position(test_support::text_route<MediaGroup>(twice).error()),
            "duplicate field `key`");
  EXPECT_EQ(test_support::tree_route<MediaGroup>(twice)->key, "b");
}

}  // namespace
