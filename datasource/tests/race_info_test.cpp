/*
 * Checks the JSON reading of race info and log files. Each struct may be written as an object with
 * named fields or as an array in field order. Null stands for an empty value, and unknown object
 * keys are ignored. Most cases go through read_both and fail_both; the cases where text_route and
 * tree_route give different results are checked one route at a time.
 */
#include "datasource/document/race_info.h"

#include <gtest/gtest.h>

#include "both_routes.h"
#include "datasource/document/log_file.h"

namespace {

using datasource::LogFile;
using datasource::RaceInfo;
using datasource::RiEvent;
using datasource::RiLeg;
using datasource::RiRace;
using test_support::fail_both;
using test_support::read_both;

TEST(RaceInfoJson, EmptyForms) {
  // An unknown key, a null list and an array of nulls all read as an empty RaceInfo.
  for (const char* text : {"{}", "[]", R"({"marks": [1, 2]})", R"({"races": null})", "[null, null, null]"}) {
    EXPECT_EQ(read_both<RaceInfo>(text), RaceInfo{}) << text;
  }
}

TEST(RaceInfoJson, ListsInOrder) {
  const auto info = read_both<RaceInfo>(R"([[{"time": "t", "raceType": "Fleet", "raceDuration": 1800}]])");
  ASSERT_EQ(info.races.size(), 1u);
  EXPECT_EQ(info.races[0], (RiRace{"t", "Fleet", 1800.0}));
  EXPECT_TRUE(info.events.empty());
  // A leg may be an object or a three-element array, and these may be mixed in one list; an
  // all-null array gives a default leg.
  const auto legs = read_both<RaceInfo>(
      R"({"legs": [{"time": "2", "eventType": "Downwind", "duration": 90}, [null, null, null], ["1", "", 1.5]]})");
  ASSERT_EQ(legs.legs.size(), 3u);
  EXPECT_EQ(legs.legs[0], (RiLeg{"2", "Downwind", 90.0}));
  EXPECT_EQ(legs.legs[1], RiLeg{});
  EXPECT_EQ(legs.legs[2].event_type, "");  // an empty text stays a text
  EXPECT_EQ(read_both<RiEvent>("{}"), RiEvent{});
}

TEST(RaceInfoJson, Failures) {
  fail_both<RaceInfo>(R"({"races": {}})", "invalid type: map, expected a sequence");
  // Four elements are one more than fit. The text route stops at the extra element as trailing
  // text, while the tree route reports the length, so each route is checked on its own.
  EXPECT_EQ(test_support::without_position(test_support::text_route<RaceInfo>("[[], [], [], []]").error()),
            "trailing characters");
  EXPECT_EQ(test_support::tree_route<RaceInfo>("[[], [], [], []]").error(),
            "invalid length 4, expected fewer elements in array");
  // A time must be text; a number is refused rather than converted.
  fail_both<RaceInfo>(R"({"races": [{"time": 1700000000000}]})",
                      "invalid type: integer `1700000000000`, expected a string");
  fail_both<RaceInfo>(R"({"legs": [{"duration": "90"}]})", "invalid type: string \"90\", expected f64");
  // The array forms of legs and events need every field, unlike the top-level RaceInfo array,
  // which may be shorter.
  fail_both<RaceInfo>(R"({"legs": [[null, null]]})", "invalid length 2, expected struct RiLeg with 3 elements");
  fail_both<RaceInfo>(R"({"events": [["Tack"]]})", "invalid length 1, expected struct RiEvent with 2 elements");
  fail_both<RaceInfo>(R"({"legs": [null]})", "invalid type: null, expected struct RiLeg");
  // A repeated key is an error on the text route. Its message carries a position, which is
  // stripped before comparing.
  EXPECT_EQ(test_support::without_position(
                test_support::text_route<RaceInfo>(R"({"legs": null, "legs": []})").error()),
            "duplicate field `legs`");
}

TEST(ParseRaceInfoJson, TextEntry) {
  // The text entry refuses null at the top level and appends a line and column to each message. A
  // trailing newline is accepted but a second value is not, and empty input reports column 0.
  EXPECT_EQ(datasource::parse_race_info_json("null").error(),
            "invalid type: null, expected struct RaceInfo at line 1 column 4");
  EXPECT_TRUE(datasource::parse_race_info_json("{\"legs\": []}\n").ok());
  EXPECT_EQ(datasource::parse_race_info_json("{} {}").error(), "trailing characters at line 1 column 4");
  EXPECT_EQ(datasource::parse_race_info_json("").error(), "EOF while parsing a value at line 1 column 0");
}

TEST(LogFileJson, SamplesAndDefaults) {
  EXPECT_EQ(read_both<LogFile>("{}"), LogFile{});
  // Null columns, index, values and race info all read as defaults.
  EXPECT_EQ(read_both<LogFile>(R"({"columns": null, "index": null, "values": null, "raceInfo": null})"), LogFile{});
  EXPECT_EQ(read_both<LogFile>("[null, null, null, null, null]"), LogFile{});
  const auto log = read_both<LogFile>(
      R"({"key": "l", "columns": ["Bsp", "Tws", "Twa"], "index": [1, 2.5], "values": [[1, null, 2.5], []],
          "raceInfo": {"legs": []}, "startTime": "x"})");
  ASSERT_EQ(log.values.row_count(), 2u);
  // values holds rows of optional numbers, where null is kept apart from 0.0 and rows may differ
  // in length.
  EXPECT_EQ(log.values, (datasource::LogValues({{1.0, std::nullopt, 2.5}, {}})));
  EXPECT_EQ(log.values.cell(0, 0), 1.0);
  EXPECT_EQ(log.values.cell(0, 1), std::nullopt);
  EXPECT_EQ(log.values.cell(0, 2), 2.5);
  EXPECT_EQ(log.values.cell(0, 3), std::nullopt);  // past the end of the row
  EXPECT_TRUE(log.values.row(1).empty());
  EXPECT_NE(log.values, (datasource::LogValues({{1.0, 0.0, 2.5}, {}})));
  EXPECT_EQ(log.index, (std::vector<double>{1.0, 2.5}));
  // Any raceInfo object counts as present, even one holding only an empty legs list.
  EXPECT_TRUE(log.race_info.has_value());
}

TEST(LogFileJson, Failures) {
  // Within values, a cell may be null but a whole row may not; index entries may never be null.
  fail_both<LogFile>(R"({"values": [null]})", "invalid type: null, expected a sequence");
  fail_both<LogFile>(R"({"values": [[true]]})", "invalid type: boolean `true`, expected f64");
  fail_both<LogFile>(R"({"index": [0, null]})", "invalid type: null, expected f64");
  // The LogFile array form is refused when it has fewer than five elements.
  fail_both<LogFile>("[]", "invalid length 0, expected struct LogFile with 5 elements");
  fail_both<LogFile>(R"(["k"])", "invalid length 4, expected struct LogFile with 5 elements");
  fail_both<LogFile>(R"(["k", [], [], []])", "invalid length 4, expected struct LogFile with 5 elements");
}

}  // namespace
