/*
 * Checks the JSON reading of races, courses, course elements, coordinates and highlighted time
 * ranges, using the same object-or-array forms and the same pair of routes as the other document
 * tests. It pins down which fields are optional, which are required, and how strictly numbers are
 * typed.
 */
#include "datasource/document/race.h"

#include <gtest/gtest.h>

#include "both_routes.h"
#include "datasource/document/highlighted_time_range.h"

namespace {

using datasource::Coordinate;
using datasource::Course;
using datasource::CourseElement;
using datasource::HighlightedTimeRange;
using datasource::JsonTime;
using datasource::Race;
using datasource::TimeRange;
using test_support::fail_both;
using test_support::read_both;

TEST(RaceJson, Forms) {
  EXPECT_EQ(read_both<Race>("{}"), Race{});
  EXPECT_EQ(read_both<Race>("[null, null, null, null, null, null]"), Race{});
  // A start time is kept as the text given; it is not checked to be a date.
  EXPECT_EQ(read_both<Race>(R"({"startTime": "not a date"})").start_time, "not a date");
  const Course both_null = read_both<Course>(R"({"elements": null, "boundary": null})");
  EXPECT_TRUE(both_null.elements.empty());
  EXPECT_TRUE(both_null.boundary.empty());
  // A two-element course array is accepted and equals one with an empty third element, while a
  // one-element array is refused.
  const Course two = read_both<Course>(R"(["AC36", 30])");
  EXPECT_EQ(two.type, "AC36");
  EXPECT_EQ(two.mark_zone_radius, 30.0);
  EXPECT_EQ(read_both<Course>(R"(["AC36", 30, []])"), two);
  const CourseElement mark = read_both<CourseElement>(R"({"type": "Mark", "coord1": [54.5, 10]})");
  // A coordinate written as an array is read latitude first; an absent coord2 stays empty.
  EXPECT_EQ(mark.coord1, (Coordinate{54.5, 10.0}));
  EXPECT_FALSE(mark.coord2);
  const Course mixed = read_both<Course>(R"({"boundary": [[1, 2], {"lon": 4, "lat": 3}]})");
  // Both forms may be mixed in one list. Object keys go by name, so {lon 4, lat 3} equals [3, 4].
  EXPECT_EQ(mixed.boundary, (std::vector<Coordinate>{{1, 2}, {3, 4}}));
}

TEST(RaceJson, Failures) {
  fail_both<Race>(R"({"startTime": 1700000000})", "invalid type: integer `1700000000`, expected a string");
  fail_both<Course>(R"({"elements": {}})", "invalid type: map, expected a sequence");
  fail_both<Course>(R"(["AC36"])", "invalid length 1, expected struct Course with 4 elements");
  // Coordinate is the only struct here with required fields: lat and lon must both be present and
  // numeric, and lat is reported first when both are missing.
  fail_both<Coordinate>(R"({"lat": 54})", "missing field `lon`");
  fail_both<Coordinate>("{}", "missing field `lat`");
  fail_both<Coordinate>(R"({"lat": null, "lon": 1})", "invalid type: null, expected f64");
  fail_both<Coordinate>(R"({"lat": "54", "lon": 1})", "invalid type: string \"54\", expected f64");
  fail_both<Course>(R"({"boundary": [null]})", "invalid type: null, expected struct Coordinate");
  fail_both<Course>(R"({"elements": [3]})", "invalid type: integer `3`, expected struct CourseElement");
  fail_both<Race>(R"({"course": "windward-leeward"})",
                  "invalid type: string \"windward-leeward\", expected struct Course");
  // For a duplicate, the text route's column points at the end of the repeated key; for a missing
  // field, it points at the closing brace.
  EXPECT_EQ(test_support::text_route<CourseElement>(R"({"type": null, "type": "Mark"})").error(),
            "duplicate field `type` at line 1 column 21");
  EXPECT_EQ(test_support::text_route<Coordinate>(R"({"lat": 1})").error(),
            "missing field `lon` at line 1 column 10");
}

TEST(HighlightedRangeJson, Forms) {
  EXPECT_EQ(read_both<HighlightedTimeRange>("{}"), HighlightedTimeRange{});
  EXPECT_EQ(read_both<HighlightedTimeRange>("[null, null, null]"), HighlightedTimeRange{});
  // An empty object or an array of two nulls gives a default time range.
  EXPECT_EQ(read_both<HighlightedTimeRange>(R"({"timeRange": {}})").time_range, TimeRange{});
  EXPECT_EQ(read_both<HighlightedTimeRange>(R"({"timeRange": [null, null]})").time_range, TimeRange{});
  EXPECT_EQ(read_both<HighlightedTimeRange>(R"({"colorPaletteIndex": -1})").color_palette_index, -1);
  // Each end of a range may be ISO text or a number, so an end of 5 reads as JsonTime 5.0.
  const auto backwards = read_both<TimeRange>(R"({"start": "2024-01-02T00:00:00Z", "end": 5})");
  EXPECT_EQ(backwards.end, (JsonTime{5.0}));
  // colorPaletteIndex must be a JSON integer within int64. 2.0 is refused like 2.5 and 2^63 is out
  // of range, while INT64_MIN at the bottom of the range is accepted.
  fail_both<HighlightedTimeRange>(R"({"colorPaletteIndex": 2.5})",
                                  "invalid type: floating point `2.5`, expected i64");
  fail_both<HighlightedTimeRange>(R"({"colorPaletteIndex": 2.0})",
                                  "invalid type: floating point `2.0`, expected i64");
  fail_both<HighlightedTimeRange>(R"({"colorPaletteIndex": 9223372036854775808})",
                                  "invalid value: integer `9223372036854775808`, expected i64");
  fail_both<HighlightedTimeRange>(R"({"colorPaletteIndex": "2"})", "invalid type: string \"2\", expected i64");
  fail_both<HighlightedTimeRange>(R"({"color": 3})", "invalid type: integer `3`, expected a string");
  fail_both<HighlightedTimeRange>("[null, null]",
                                  "invalid length 2, expected struct HighlightedTimeRange with 3 elements");
  fail_both<TimeRange>("[null]", "invalid length 1, expected struct TimeRange with 2 elements");
  fail_both<HighlightedTimeRange>(R"({"timeRange": "2024-01-01T00:00:00Z"})",
                                  "invalid type: string \"2024-01-01T00:00:00Z\", expected struct TimeRange");
  const char* twice = R"({"end": 1, "end": 2})";
  EXPECT_EQ(test_support::without_position(test_support::text_route<TimeRange>(twice).error()),
            "duplicate field `end`");
  // For a repeated key, the tree route keeps the last value instead of failing.
  EXPECT_EQ(test_support::tree_route<TimeRange>(twice)->end, (JsonTime{2.0}));
  EXPECT_EQ(read_both<HighlightedTimeRange>(R"({"colorPaletteIndex": -9223372036854775808})").color_palette_index,
            INT64_MIN);
}

}  // namespace
