/*
 * Tests the JSON helpers that rewrite and collect .tvd2 log file contents. complete_log_file_times
 * builds a trimmed log file record with four time texts, using the samples and race legs.
 * merge_race_info_values and collect_body_race_info join race information within a record budget.
 * race_info_lacks_channel_data decides whether race information would be lost with no store entry,
 * and convert_tvd2_log_files applies the rewrite to a whole body. Every input is literal JSON
 * text, and every output is compared as compact JSON.
 */
#include "datasource/document/log_file_body.h"

#include <gtest/gtest.h>

#include "base/json/parse.h"
#include "base/json/writer.h"
#include "datasource/document/race_info_values.h"
#include "datasource/document/tvd2_conversion.h"

namespace {
namespace log_file_body_test {

using base::json::JsonValue;
using datasource::complete_log_file_times;

// On a parse failure this records a test failure and returns a null value, so the caller still
// runs.
JsonValue json(std::string_view text) {
  auto v = base::json::parse_json_value(text);
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? *v : JsonValue();
}

// "none" stands for the case where the function returned no record.
std::string completed(std::string_view log_file, const std::vector<double>& samples) {
  const auto out = complete_log_file_times(json(log_file), samples);
  return out ? base::json::to_compact(*out) : "none";
}

// The output keeps key, version, the four times and columns; it drops index, values, raceInfo and
// any other member. A missing columns member becomes [] and a null one stays null. With no samples
// and no complete set of time texts, nothing is returned, as the "{}" case and the numeric
// startTime case show. A top-level array is completed like an empty object. Samples above 1e11 are
// read as milliseconds: the second case's samples are 3600000 apart, so start and end are one hour
// apart.
TEST(CompleteLogFileTimes, Table) {
  // The legs cases take the display start from the first leg time that parses, falling back to the
  // first sample when it does not. The display end is the last leg's time plus a numeric duration
  // (90 or 90.5 seconds); a text duration is ignored, and the end falls back to the last sample.
  // Empty legs use the samples for both.
  const struct {
    std::string log_file;
    std::vector<double> samples;
    std::string expected;
  } cases[] = {
      // All four texts present: copied unchanged, even when they are no dates.
      {R"({"version": 2, "key": "l", "startTime": "a", "endTime": "b", "displayStartTime": "c",
           "displayEndTime": "d", "index": [1], "values": [[1]], "raceInfo": {}, "other": 1})",
       {},
       R"({"key":"l","version":2,"startTime":"a","endTime":"b","displayStartTime":"c","displayEndTime":"d","columns":[]})"},
      // One missing: all recomputed from the samples (milliseconds above 1e11).
      {R"({"startTime": "2000-01-01T00:00:00Z", "endTime": "b", "displayStartTime": "c", "columns": ["Bsp"]})",
       {1600000000000, 1600003600000},
       R"({"startTime":"2020-09-13T12:26:40.000Z","endTime":"2020-09-13T13:26:40.000Z","displayStartTime":"2020-09-13T12:26:40.000Z","displayEndTime":"2020-09-13T13:26:40.000Z","columns":["Bsp"]})"},
      {"{}", {}, "none"},
      {R"({"startTime": 5, "endTime": "b", "displayStartTime": "c", "displayEndTime": "d"})", {}, "none"},
      {"[]", {1, 2}, R"({"startTime":"1970-01-01T00:00:01.000Z","endTime":"1970-01-01T00:00:02.000Z","displayStartTime":"1970-01-01T00:00:01.000Z","displayEndTime":"1970-01-01T00:00:02.000Z","columns":[]})"},
      // Exactly 1e11 counts as seconds; the first sample decides for the last.
      {"{}", {100000000000, 100000000000},
       R"({"startTime":"5138-11-16T09:46:40.000Z","endTime":"5138-11-16T09:46:40.000Z","displayStartTime":"5138-11-16T09:46:40.000Z","displayEndTime":"5138-11-16T09:46:40.000Z","columns":[]})"},
      {"{}", {5, 200000000000},
       R"({"startTime":"1970-01-01T00:00:05.000Z","endTime":"8307-10-01T19:33:20.000Z","displayStartTime":"1970-01-01T00:00:05.000Z","displayEndTime":"8307-10-01T19:33:20.000Z","columns":[]})"},
      // Legs set the display times, each end on its own.
      {R"({"key": null, "columns": null, "raceInfo": {"legs": [{"time": "2021-05-01T10:00:00Z"}, {"time": "2021-05-01T10:30:00Z", "duration": 90}]}})",
       {1619863200, 1619870400},
       R"({"startTime":"2021-05-01T10:00:00.000Z","endTime":"2021-05-01T12:00:00.000Z","displayStartTime":"2021-05-01T10:00:00.000Z","displayEndTime":"2021-05-01T10:31:30.000Z","columns":null})"},
      {R"({"raceInfo": {"legs": [{"time": "garbage"}, {"time": "2021-05-01T10:30:00Z", "duration": 90.5}]}})",
       {1619863200, 1619870400},
       R"({"startTime":"2021-05-01T10:00:00.000Z","endTime":"2021-05-01T12:00:00.000Z","displayStartTime":"2021-05-01T10:00:00.000Z","displayEndTime":"2021-05-01T10:31:30.500Z","columns":[]})"},
      {R"({"raceInfo": {"legs": [{"time": "2021-05-01T10:05:00Z", "duration": "90"}]}})",
       {1619863200, 1619870400},
       R"({"startTime":"2021-05-01T10:00:00.000Z","endTime":"2021-05-01T12:00:00.000Z","displayStartTime":"2021-05-01T10:05:00.000Z","displayEndTime":"2021-05-01T12:00:00.000Z","columns":[]})"},
      {R"({"raceInfo": {"legs": []}})", {1619863200},
       R"({"startTime":"2021-05-01T10:00:00.000Z","endTime":"2021-05-01T10:00:00.000Z","displayStartTime":"2021-05-01T10:00:00.000Z","displayEndTime":"2021-05-01T10:00:00.000Z","columns":[]})"},
  };
  // Each failure prints the input log file.
  for (const auto& c : cases) EXPECT_EQ(completed(c.log_file, c.samples), c.expected) << c.log_file;
}

// A budget far above what these merges hold.
base::json::RecordBudget ample() { return base::json::RecordBudget(uint64_t{1} << 30); }

TEST(MergeRaceInfoValues, ConcatenatesWithoutRepeats) {
  auto budget = ample();
  // An empty list of inputs merges successfully to no value.
  EXPECT_FALSE(*datasource::merge_race_info_values({}, budget));
  const JsonValue a = json(R"({"extra": 1, "legs": [{"t": 1}, {"t": 2}], "marks": "x"})");
  const JsonValue b = json(R"({"legs": [{"t": 2}, {"t": 3}], "races": [1], "extra": 2})");
  const JsonValue c = json("[1, 2]");
  // Lists are joined in input order, and an element equal to one already present is not repeated,
  // so {"t":2} appears once. Other members come from the first value only, so a's extra (1) wins
  // over b's. A non-list "marks" becomes [], the array c adds nothing, and any of races, events,
  // legs or marks still missing are added as empty lists.
  const auto merged = datasource::merge_race_info_values({&a, &b, &c}, budget);
  ASSERT_TRUE(merged.ok() && *merged);
  EXPECT_EQ(base::json::to_compact(**merged),
            R"({"extra":1,"legs":[{"t":1},{"t":2},{"t":3}],"marks":[],"races":[1],"events":[]})");
  // With the array first, a's extra is not kept at all, and the four lists appear in the order
  // races, events, legs, marks.
  const auto from_array = datasource::merge_race_info_values({&c, &a}, budget);
  ASSERT_TRUE(from_array.ok() && *from_array);
  EXPECT_EQ(base::json::to_compact(**from_array),
            R"({"races":[],"events":[],"legs":[{"t":1},{"t":2}],"marks":[]})");
}

// What a merge holds counts against its budget: distinct elements pass it, repeated ones (held
// once) do not, and a packed list counts as what it unpacks to.
TEST(MergeRaceInfoValues, PastTheBudgetFails) {
  std::string distinct = R"({"legs": [)";
  std::string repeated = distinct;
  // 20000 distinct one-element lists, against 20000 copies of [0].
  for (int k = 0; k < 20000; ++k) {
    distinct += (k ? ",[" : "[") + std::to_string(k) + "]";
    repeated += k ? ",[0]" : "[0]";
  }
  distinct += "]}";
  repeated += "]}";
  // Both packings must give the same outcome, so a packed list is charged for what it unpacks to.
  for (auto packing : {base::json::JsonPacking::None, base::json::JsonPacking::DenseArraysAnySize}) {
    const auto many = base::json::parse_json_value(distinct, packing);
    const auto same = base::json::parse_json_value(repeated, packing);
    ASSERT_TRUE(many.ok() && same.ok());
    base::json::RecordBudget tight(1 << 20);
    // Holding every distinct element goes past the 1 MiB budget, and the error says so in MiB.
    const auto refused = datasource::merge_race_info_values({&*many}, tight);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "too large to open: its records would take more than 1 MiB of memory");
    base::json::RecordBudget enough(1 << 20);
    // Merging the repeated list with itself stays within the same budget and collapses to a single
    // [0].
    const auto merged = datasource::merge_race_info_values({&*same, &*same}, enough);
    ASSERT_TRUE(merged.ok()) << merged.error();
    EXPECT_EQ(base::json::to_compact(**merged), R"({"legs":[[0]],"races":[],"events":[],"marks":[]})");
  }
}

TEST(CollectBodyRaceInfo, PerBoatKey) {
  // The input mixes log entries that are null, empty or not objects, a numeric key, a boat whose
  // race info is null, a boat with no logFiles, and a second boat with key "b".
  const JsonValue body = json(R"({"boats": [
      {"key": "b", "logFiles": [{"raceInfo": {"legs": [1]}}, {"raceInfo": null}, {}, 5, {"raceInfo": {"legs": [2]}}]},
      {"key": "a", "logFiles": [{"raceInfo": {"events": ["tack"]}}]},
      {"key": 7, "logFiles": [{"raceInfo": {"legs": [9]}}]},
      {"key": "none", "logFiles": [{"raceInfo": null}]},
      {"key": "nologs"},
      {"key": "b", "logFiles": [{"raceInfo": {"legs": [2, 3]}}]}]})");
  auto budget = ample();
  const auto collected = datasource::collect_body_race_info(body, budget);
  ASSERT_TRUE(collected.ok());
  const auto& map = *collected;
  // Only "a" and "b" are collected. Key 7, "none" and "nologs" give no entry, and the result
  // iterates in key order although "b" comes first in the body.
  ASSERT_EQ(map.size(), 2u);
  auto it = map.begin();
  EXPECT_EQ(it->first, "a");
  EXPECT_EQ(base::json::to_compact(it->second), R"({"events":["tack"],"races":[],"legs":[],"marks":[]})");
  ++it;
  EXPECT_EQ(it->first, "b");
  // Two boats with one key: the race information of both is kept.
  EXPECT_EQ(base::json::to_compact(it->second), R"({"legs":[1,2,3],"races":[],"events":[],"marks":[]})");
  // A boats member that is not an array, or a body that is itself an array, gives an empty result
  // rather than an error.
  EXPECT_TRUE(datasource::collect_body_race_info(json(R"({"boats": {}})"), budget)->empty());
  EXPECT_TRUE(datasource::collect_body_race_info(json("[]"), budget)->empty());
  base::json::RecordBudget tight(64);
  // A budget of 64 cannot hold the collected records, so collection fails.
  EXPECT_FALSE(datasource::collect_body_race_info(body, tight).ok());
}

TEST(RaceInfoLacksChannelData, ContentAndStore) {
  datasource::StoreIndex store;
  // The store knows only boat "b1".
  store.boats.push_back(datasource::BoatEntry{"b1", "b1.cols", 0, 0, 0, {}});
  const JsonValue empty_lists = json(R"({"races": [], "events": [], "legs": [], "marks": [], "x": null, "y": {}})");
  const JsonValue legs = json(R"({"legs": [1]})");
  // Null, an empty object, and an object whose lists are empty and whose other members are null or
  // {} carry nothing, so nothing is lacking, even with no store.
  EXPECT_FALSE(datasource::race_info_lacks_channel_data("b9", json("null"), nullptr));
  EXPECT_FALSE(datasource::race_info_lacks_channel_data("b9", empty_lists, nullptr));
  EXPECT_FALSE(datasource::race_info_lacks_channel_data("b9", json("{}"), nullptr));
  // Legs for b1 lack data when there is no store, but not once the store has b1. The key match is
  // case-sensitive, so "B1" still lacks data.
  EXPECT_TRUE(datasource::race_info_lacks_channel_data("b1", legs, nullptr));
  EXPECT_FALSE(datasource::race_info_lacks_channel_data("b1", legs, &store));
  EXPECT_TRUE(datasource::race_info_lacks_channel_data("B1", legs, &store));
  // An array, or a member such as "flag": false, counts as carrying race information.
  EXPECT_TRUE(datasource::race_info_lacks_channel_data("b9", json("[]"), &store));
  EXPECT_TRUE(datasource::race_info_lacks_channel_data("b9", json(R"({"flag": false})"), nullptr));
}

TEST(ConvertTvd2LogFiles, ReplacesLogsAndStampsBoats) {
  JsonValue body = json(R"({"boats": [
      {"key": "b0", "logFiles": [{"key": "l0", "index": [10, 20], "values": [[1], [2]], "raceInfo": {"legs": [1]}},
                                 {"key": "empty"}]},
      5,
      {"key": "b2", "logFiles": [{"startTime": "a", "endTime": "b", "displayStartTime": "c", "displayEndTime": "d"}]}]})");
  // The model supplies b0's samples [10, 20]. Its second log file has no index.
  auto model = datasource::parse_document_json(R"({"boats": [{"key": "b0", "logFiles": [{"index": [10, 20]}, {}]}]})");
  ASSERT_TRUE(model.ok());
  // Each object boat in the body is stamped with the version passed here (3), and the number 5 in
  // the boats list is left as it is.
  datasource::convert_tvd2_log_files(body, *model, 3);
  // b0's first log file gets times from the model's samples as seconds and loses index, values and
  // raceInfo. The log with neither samples nor times is removed. b2's log, which already has all
  // four times, keeps them and only gains columns [].
  EXPECT_EQ(base::json::to_compact(body),
            R"({"boats":[{"key":"b0","logFiles":[{"key":"l0","startTime":"1970-01-01T00:00:10.000Z","endTime":"1970-01-01T00:00:20.000Z","displayStartTime":"1970-01-01T00:00:10.000Z","displayEndTime":"1970-01-01T00:00:20.000Z","columns":[]}],"binColsMetadataVersion":3},5,{"key":"b2","logFiles":[{"startTime":"a","endTime":"b","displayStartTime":"c","displayEndTime":"d","columns":[]}],"binColsMetadataVersion":3}]})");
}

}  // namespace log_file_body_test
}  // namespace
