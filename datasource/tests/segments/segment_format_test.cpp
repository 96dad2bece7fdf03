/*
 * Checks the segment_format helpers one at a time. They find segment folders from member names,
 * match folders to a boat key, and build a folder name from a key and a millisecond time. They
 * also check and decode .dat payloads behind their 4-byte version prefix, read dtype and href from
 * parsed metadata, convert millisecond indexes to seconds and write metadata text. The last test
 * covers segment_race_info_value, which cuts one race info object into the part each time window
 * of a boat keeps.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/json/parse.h"
#include "base/json/writer.h"
#include "datasource/segments/extract.h"
#include "datasource/segments/segment_format.h"
#include "datasource/segments/segment_race_info.h"

namespace datasource {
namespace {
namespace segment_format_test {

// Lets a brace list of bytes stand where a vector is needed.
std::vector<uint8_t> bytes(std::initializer_list<uint8_t> b) { return b; }

TEST(SegmentFormat, PrefixesFromMetadataMembers) {
  auto p = segment_prefixes({"document.json", "data/B1/2024-05-01/0800Z/full/_metadata.json",
                             "data/B1/2024-05-01/0800Z/full/metadata.json", "_metadata.json", "x_metadata.json"});
  // The match is on names ending in _metadata.json, not on folders: a root member yields "" and
  // x_metadata.json yields "x". metadata.json without the underscore and document.json yield
  // nothing.
  EXPECT_EQ(p, (std::vector<std::string>{"data/B1/2024-05-01/0800Z/full/", "", "x"}));
}

TEST(SegmentFormat, BoatSegmentsNeedTheirOwnDateFolder) {
  std::vector<std::string> prefixes = {"data/A/2024-05-01/0800Z/full/", "data/A/B/2024-05-01/0800Z/full/",
                                       "data/AB/2024-05-01/0800Z/full/", "data/B1/x/",
                                       "data/B10/2024-05-01/0000Z/full/"};
  // The key must be a whole folder directly above a date folder, so data/A/B/... and data/AB/...
  // are not A's.
  EXPECT_EQ(boat_segments(prefixes, "A"), (std::vector<std::string>{"data/A/2024-05-01/0800Z/full/"}));
  // data/B1/x/ has no date folder, and B10 is not B1.
  EXPECT_TRUE(boat_segments(prefixes, "B1").empty());
  EXPECT_EQ(boat_segments(prefixes, "B10").size(), 1u);
}

TEST(SegmentFormat, SegmentNamesRefuseKeysThatAreNoPlainName) {
  // The time is in milliseconds; 8 hours past the day's start names the 0800Z folder.
  EXPECT_EQ(*segment_prefix("B1", 1714521600000 + 8 * 3600000), "data/B1/2024-05-01/0800Z/full/");
  EXPECT_EQ(*segment_prefix("NOR7", 0), "data/NOR7/1970-01-01/0000Z/full/");
  // Keys that are empty, only dots, hold either slash or hold a control character are refused.
  for (const char* key : {"", ".", "..", "A/B", "A\\B", "tab\there"}) {
    auto r = segment_prefix(key, 0);
    ASSERT_FALSE(r.ok()) << key;
    EXPECT_EQ(r.error(), fmt::format("boat key \"{}\" cannot name a data segment", key));
  }
}

TEST(SegmentFormat, DatChecks) {
  EXPECT_EQ(check_dat_prefix(bytes({0, 0, 0}), true, 8, 0).error(), "dat file shorter than version prefix");
  // Exactly the prefix, with version 8 in its last byte, is zero rows and passes.
  EXPECT_TRUE(check_dat_prefix(bytes({0, 0, 0, 8}), true, 8, 0).ok());
  std::vector<uint8_t> twelve = {0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(decode_dat_payload(twelve, true, 8).error(), "version mismatch: dat=7 metadata=8");
  std::vector<uint8_t> twenty(20, 0);
  twenty[3] = 1;
  // 20 bytes are the 4-byte prefix plus 16 payload bytes, while 3 float32 rows need 12.
  EXPECT_EQ(check_dat_prefix(twenty, false, 1, 3).error(), "payload is 16 bytes, metadata says 3 x 4 = 12");
  EXPECT_EQ(check_dat_prefix(twenty, false, 1, 4)->size(), 16u);
  // 11 bytes leave a 7-byte payload, a multiple of neither 4 nor 8.
  std::vector<uint8_t> seven(11, 0);
  seven[3] = 1;
  EXPECT_EQ(decode_dat_payload(seven, false, 1).error(), "f32 payload not multiple of 4");
  EXPECT_EQ(decode_dat_payload(seven, true, 1).error(), "f64 payload not multiple of 8");
  // A column with no rows: the version prefix alone decodes to no values, in either width.
  for (bool is_f64 : {true, false}) {
    auto empty = decode_dat_payload(bytes({0, 0, 0, 5}), is_f64, 5);
    ASSERT_TRUE(empty.ok()) << empty.error();
    EXPECT_TRUE(empty->empty());
  }
  std::vector<float> f = {1.5f, 0.1f};
  auto decoded = decode_dat_payload(encode_dat_f32(3, f), false, 3);
  EXPECT_EQ(*decoded, (std::vector<double>{1.5, static_cast<double>(0.1f)}));
}

TEST(SegmentFormat, DtypeDefaultsDiffer) {
  auto meta = parse_segment_metadata(R"({"version":1,"length":0,"columns":{"a":{},"b":{"dtype":"float64"},
      "c":{"dtype":"float32"},"d":{"dtype":"double"}},"index":{"href":"_index.dat","dtype":"float32"}})");
  ASSERT_TRUE(meta.ok()) << meta.error();
  // An index dtype of float32 means float32; the change below shows that any other index dtype
  // means float64.
  EXPECT_FALSE(index_is_f64(*meta));
  // Columns default the other way: only "float64" makes them 64-bit, so a missing dtype and
  // "double" both mean float32.
  EXPECT_FALSE(column_is_f64(meta->columns.at("a")));
  EXPECT_TRUE(column_is_f64(meta->columns.at("b")));
  EXPECT_FALSE(column_is_f64(meta->columns.at("c")));
  EXPECT_FALSE(column_is_f64(meta->columns.at("d")));
  meta->index.dtype = "anything";
  EXPECT_TRUE(index_is_f64(*meta));
  // Leading ./ parts of an href are dropped before joining with the prefix.
  meta->index.href = "././_index.dat";
  EXPECT_EQ(index_member("p/", *meta), "p/_index.dat");
  ColumnMeta dotted{std::string("./x.bin"), std::nullopt};
  EXPECT_EQ(column_member("p/", "SOG", dotted), "p/x.bin");
  // Without an href the member is the column name plus .dat.
  EXPECT_EQ(column_member("p/", "SOG", ColumnMeta{}), "p/SOG.dat");
}

TEST(SegmentFormat, MillisecondIndexes) {
  std::vector<double> ms = {1.7e12, 1.7e12 + 1000};
  index_to_seconds(ms);
  EXPECT_EQ(ms, (std::vector<double>{1.7e9, 1.7e9 + 1}));
  // Times of 1e11 are not read as milliseconds and stay unchanged.
  std::vector<double> edge = {1e11, 2e11};
  index_to_seconds(edge);
  EXPECT_EQ(edge[0], 1e11);
}

TEST(SegmentFormat, MetadataTextIsByteExact) {
  // Columns come out sorted by name whatever the input order. Only float64 ones get a dtype, and
  // the index href is fixed.
  EXPECT_EQ(segment_metadata_text(1700000000, 3, {{"Lat", true}, {"Heel", false}}),
            R"({"version":1700000000,"length":3,"columns":{"Heel":{},"Lat":{"dtype":"float64"}},"index":{"href":"_index.dat"}})");
}

// Dereferences the parse result unchecked, so every text given must be valid JSON.
base::json::JsonValue json(const char* text) { return *base::json::parse_json_value(text); }

// Which of a boat's windows carry an element: the data lie in the windows starting at 04:00,
// 08:00 and 16:00 (none from 12:00 to 16:00). Every element lands in at least one of them.
TEST(SegmentRaceInfo, EveryElementGoesToTheWindowsItOverlapsOrElseTheNearest) {
  const int64_t day = 1714521600000;  // 2024-05-01T00:00Z
  // Milliseconds per hour.
  const int64_t h = 3600000;
  const std::vector<int64_t> starts{day + 4 * h, day + 8 * h, day + 16 * h};
  struct Case {
    const char* key;
    const char* element;
    std::vector<size_t> windows;
  };
  const Case cases[] = {
      {"events", R"({"time":"2024-05-01T05:00:00Z"})", {0}},
      {"events", R"({"time":"2024-05-01T08:00:00Z"})", {0, 1}},  // the end of one window, the start of the next
      {"legs", R"({"time":"2024-05-01T03:00:00Z","duration":7200})", {0}},  // reaches into 04:00
      {"races", R"({"time":"2024-05-01T03:00:00Z","duration":43200})", {0, 1}},  // 12 h, up to 15:00
      {"races", R"({"time":"2024-05-01T03:00:00Z","duration":50400})", {0, 1, 2}},  // 14 h, up to 17:00
      {"events", R"({"time":"2024-05-01T01:00:00Z"})", {0}},          // before every window
      {"events", R"({"time":"2024-05-01T13:00:00Z"})", {1}},          // 1 h after 12:00, 3 h before 16:00
      {"events", R"({"time":"2024-05-01T15:00:00Z"})", {2}},          // 3 h after, 1 h before
      {"events", R"({"time":"2024-05-01T14:00:00Z"})", {1}},          // as near to both: the earlier
      {"legs", R"({"time":"2024-05-01T13:00:00Z","duration":9000})", {2}},  // ends 15:30, nearer the next
      {"legs", R"({"time":"2024-05-01T15:30:00Z","duration":-9000})", {2}},  // the same, counted back
      {"races", R"({"time":"2024-05-02T07:00:00Z"})", {2}},         // after every window
      {"events", R"({"eventType":"Note"})", {0}},                    // no time: the first window
      {"events", R"({"time":12})", {0}},
      {"legs", R"({"time":"soon"})", {0}},
      {"events", "7", {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.key, c.element));
    // The case's array holds the one element, with marks and the unrelated field other beside it.
    auto info = json(fmt::format(R"({{"{}":[{}],"marks":[{{"name":"W"}}],"other":1}})", c.key, c.element).c_str());
    std::vector<size_t> carried;
    for (size_t w = 0; w < starts.size(); ++w) {
      const auto piece = segment_race_info_value(info, starts, w);
      // A window carries the element when its copy of the array is not empty.
      if (!piece.find(c.key)->as_array().empty()) carried.push_back(w);
      // marks and other go to every window whatever the times.
      EXPECT_EQ(piece.find("marks")->as_array().size(), 1u);
      EXPECT_EQ(piece.find("other")->as_uint(), 1u);
    }
    EXPECT_EQ(carried, c.windows);
  }
  // One window alone carries everything with a time; a value that is not an object is kept.
  const std::vector<int64_t> one{day + 8 * h};
  const auto all = json(R"({"events":[{"time":"2024-04-30T00:00:00Z"},{"time":"2024-05-03T00:00:00Z"}]})");
  // With only one window, events days before and after it still land in it, and nothing else
  // changes.
  EXPECT_EQ(base::json::to_compact(segment_race_info_value(all, one, 0)), base::json::to_compact(all));
  // A value that is not an object comes back as it is.
  EXPECT_EQ(base::json::to_compact(segment_race_info_value(json("[1]"), one, 0)), "[1]");
}

}  // namespace segment_format_test
}  // namespace
}  // namespace datasource
