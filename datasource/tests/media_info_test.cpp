/*
 * Tests how MediaInfo and MediaTrack are read from JSON, mostly through read_both and fail_both,
 * which check that the tree route and the text route give the same result. It covers the accepted
 * empty forms, object and positional array forms of a track, exact key matching and the error
 * texts.
 */
#include "datasource/document/media_info.h"

#include <gtest/gtest.h>

#include "both_routes.h"

namespace {

using datasource::MediaInfo;
using datasource::MediaTrack;
using test_support::fail_both;
using test_support::read_both;

TEST(MediaInfoJson, EmptyForms) {
  // An absent, null or empty track list, a top-level array and an array holding null all give no
  // tracks.
  for (const char* text : {"{}", R"({"tracks": null})", R"({"tracks": []})", "[]", "[null]"}) {
    EXPECT_TRUE(read_both<MediaInfo>(text).tracks.empty()) << text;
  }
  // This is one of the places where the two routes disagree: the tree route reports a length
  // error, the text route trailing characters.
  EXPECT_EQ(test_support::tree_route<MediaInfo>("[[], []]").error(),
            "invalid length 2, expected fewer elements in array");
  EXPECT_EQ(test_support::without_position(test_support::text_route<MediaInfo>("[[], []]").error()),
            "trailing characters");
}

TEST(MediaInfoJson, TracksAreTexts) {
  // "Title" and unknown keys such as "extra" are dropped. In the array form the sixth slot is the
  // duration, as the Audio entry shows.
  const auto info = read_both<MediaInfo>(
      R"({"tracks": [{"@type": "Video", "Width": "1920", "Height": "1080", "Title": "x", "extra": {"a": [1]}},
                     ["Audio", null, null, null, null, "12.5"],
                     {"type": "Video", "width": "640"}]})");
  ASSERT_EQ(info.tracks.size(), 3u);
  EXPECT_EQ(info.tracks[0],
            (MediaTrack{"Video", std::nullopt, std::nullopt, "1920", "1080", std::nullopt}));
  EXPECT_EQ(info.tracks[1].type, "Audio");
  EXPECT_EQ(info.tracks[1].duration, "12.5");
  EXPECT_EQ(info.tracks[2], MediaTrack{});  // other names and letter cases are skipped
  EXPECT_EQ(read_both<MediaTrack>(R"(["Video", null, null, "1920", "1080", null])"),
            (MediaTrack{"Video", std::nullopt, std::nullopt, "1920", "1080", std::nullopt}));
}

TEST(MediaInfoJson, Failures) {
  // Track fields must be JSON strings, so numbers are rejected, and a null track is rejected too.
  fail_both<MediaInfo>(R"({"tracks": [{"Width": 1920}]})", "invalid type: integer `1920`, expected a string");
  fail_both<MediaInfo>(R"({"tracks": [{"Duration": 12.5}]})",
                       "invalid type: floating point `12.5`, expected a string");
  fail_both<MediaInfo>(R"({"tracks": [null]})", "invalid type: null, expected struct MediaTrack");
  fail_both<MediaInfo>(R"({"tracks": {}})", "invalid type: map, expected a sequence");
  fail_both<MediaTrack>(R"(["Video", null, null, null, null])",
                        "invalid length 5, expected struct MediaTrack with 6 elements");
  fail_both<MediaInfo>("true", "invalid type: boolean `true`, expected struct MediaInfo");
  // With a repeated key the text route fails, while the tree route keeps the last value, which
  // holds one track.
  const char* twice = R"({"tracks": [], "tracks": [{"@type": "Audio"}]})";
  EXPECT_EQ(test_support::without_position(test_support::text_route<MediaInfo>(twice).error()),
            "duplicate field `tracks`");
  EXPECT_EQ(test_support::tree_route<MediaInfo>(twice)->tracks.size(), 1u);
}

}  // namespace
