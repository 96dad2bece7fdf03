/*
 * Drives three readers. extract_data_segments gathers each listed boat's data segments from a
 * parsed archive into one column store with a file per boat. import_inline_log_data does the same
 * from log files held on the boats. read_segment_in_memory decodes one segment without storing it.
 * Each test builds an archive with ArchiveBuilder, lists its segment folders with sorted_prefixes,
 * extracts into a fresh TempFolder and reads columns back with values_of. Results are compared
 * with same_values wherever NaN marks rows a channel does not cover, since NaN never equals
 * itself.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <fmt/format.h>

#include "base/json/writer.h"

#include "datasource/segments/extract.h"
#include "datasource/segments/inline_import.h"
#include "datasource/segments/segment_reader.h"
#include "datasource/tests/segments/segment_archive.h"
#include "datasource/tests/temp_folder.h"

namespace datasource {
namespace {

using test_support::ArchiveBuilder;
using test_support::same_values;
using test_support::TempFolder;
using test_support::values_of;

// Expected value for rows outside a channel's segments; only same_values or std::isnan can match
// it.
const double kNaN = std::nan("");

// Only the key is set, so every boat starts with no log files.
std::vector<Boat> boats(std::initializer_list<const char*> keys) {
  std::vector<Boat> out;
  for (const char* k : keys) {
    Boat boat;
    boat.key = k;
    out.push_back(std::move(boat));
  }
  return out;
}

// segment_prefixes keeps the folders of _metadata.json members. Sorting by name puts the 0400Z
// folder ahead of 0800Z, and that prefix order decides how the first test's race info merges.
std::vector<std::string> sorted_prefixes(const ZipArchive& a) {
  std::vector<std::string> names;
  for (const auto& e : a.entries) names.push_back(e.name);
  auto p = segment_prefixes(names);
  std::sort(p.begin(), p.end());
  return p;
}

// Its index is in milliseconds: 1.7e12 becomes 1.7e9 seconds, which is before kLate's first time
// of 1.7e9 + 2.
const std::string kEarly = "data/B/2024-05-01/0800Z/full/";
const std::string kLate = "data/B/2024-05-01/0400Z/full/";  // sorts first, starts later in time

TEST(ExtractSegments, OrdersByTimeMergesUnitsAndWidensChannels) {
  ArchiveBuilder b;
  // The earlier data is in milliseconds, the later in seconds.
  b.add_segment(kEarly, 5, {1.7e12, 1.7e12 + 1000}, {{"SOG", false, {1, 2}}, {"Lat", false, {10, 11}}});
  // Lat is float32 in kEarly but float64 here. 12.000000001 would not survive a float32 round
  // trip, so it reads back exact only if the merged column widens.
  b.add_segment(kLate, 5, {1.7e9 + 2, 1.7e9 + 3, 1.7e9 + 4},
                {{"Lat", true, {12.000000001, 13, 14}}, {"TWS", false, {7, 8, 9}}});
  // Each segment brings its own race info. The merged legs come out as y then x, which is prefix
  // order, though x's segment holds the earlier data.
  b.add_text(kEarly + "_raceinfo.json", R"({"legs":[{"time":"x"}],"marks":[{"n":1}]})");
  b.add_text(kLate + "_raceinfo.json", R"({"legs":[{"time":"y"}],"marks":[{"n":1}]})");
  ZipArchive a = b.build();
  TempFolder dir;
  // Boat "none" has no segment, yet extraction succeeds and simply gives it no race info.
  auto r = extract_data_segments(a, boats({"none", "B"}), sorted_prefixes(a), dir.path());
  ASSERT_TRUE(r.ok()) << r.error();
  auto boat = r->store->boat("B");
  ASSERT_TRUE(boat.has_value());
  EXPECT_EQ(values_of(Column::owned({})).size(), 0u);
  std::vector<double> index;
  for (double t : boat->index()) index.push_back(t);
  // Five rows: kEarly's two millisecond times divided by 1000, then kLate's three, ordered by time
  // rather than by folder.
  EXPECT_EQ(index, (std::vector<double>{1.7e9, 1.7e9 + 1, 1.7e9 + 2, 1.7e9 + 3, 1.7e9 + 4}));
  // SOG exists only in kEarly, so the three kLate rows read NaN; TWS on the next line is the
  // mirror case.
  EXPECT_TRUE(same_values(values_of(boat->columns.at("SOG")), {1, 2, kNaN, kNaN, kNaN}));
  EXPECT_TRUE(same_values(values_of(boat->columns.at("TWS")), {kNaN, kNaN, 7, 8, 9}));
  // One float64 segment is enough to make the whole Lat column StoreF64.
  EXPECT_EQ(boat->columns.at("Lat").form(), Column::Form::StoreF64);
  EXPECT_EQ(values_of(boat->columns.at("Lat")), (std::vector<double>{10, 11, 12.000000001, 13, 14}));
  // The boat without segments takes no file number.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "boat0000.cols"));
  EXPECT_FALSE(r->race_info.count("none"));
  // legs are concatenated and the identical marks lists give one entry. races and events appear as
  // empty arrays though neither file had them.
  EXPECT_EQ(base::json::to_compact(r->race_info_values.at("B")),
            R"({"legs":[{"time":"y"},{"time":"x"}],"marks":[{"n":1}],"races":[],"events":[]})");  // prefix order
}

// Segments that each carry a few of the boat's channels: what a segment leaves out is a missing
// piece, not a value per row, so the store holds the index and the values the segments hold.
TEST(ExtractSegments, SegmentsLackingChannelsStoreOnlyTheirValues) {
  // Each segment has a channel of its own, so every own channel is missing from 39000 of the 40002
  // rows.
  constexpr size_t kSegments = 40;
  constexpr size_t kRows = 1000;
  ArchiveBuilder b;
  uint64_t values = 0;
  for (size_t k = 0; k < kSegments; ++k) {
    std::vector<double> index(kRows), ramp(kRows);
    for (size_t r = 0; r < kRows; ++r) {
      // Segment k covers 1.7e9 + 1000k through 1.7e9 + 1000k + 999, so segments never overlap and
      // merge in k order.
      index[r] = 1.7e9 + static_cast<double>(k * kRows + r);
      ramp[r] = static_cast<double>(r);
    }
    // Every segment has SOG; each has a channel of its own, every fourth a 64-bit one.
    std::vector<test_support::TestChannel> channels{{"SOG", false, ramp}, {"C" + std::to_string(k), k % 4 == 0, ramp}};
    // Payload bytes the store must hold: 4 per row for SOG plus 8 or 4 for the own channel, so
    // segment 0 adds 12000 and segment 1 adds 8000.
    values += kRows * 4 + kRows * (k % 4 == 0 ? 8 : 4);
    b.add_segment(fmt::format("data/B/2024-05-01/{:02}00Z/full/", k), 5, index, channels);
  }
  // A two-row segment without either: its two rows of SOG are cheaper stored than as a piece.
  b.add_segment("data/B/2024-05-02/0000Z/full/", 5, {1.8e9, 1.8e9 + 1}, {});
  ZipArchive a = b.build();
  TempFolder dir;
  auto r = extract_data_segments(a, boats({"B"}), sorted_prefixes(a), dir.path());
  ASSERT_TRUE(r.ok()) << r.error();
  const uint64_t rows = kSegments * kRows + 2;
  const uint64_t size = std::filesystem::file_size(dir.path() / "boat0000.cols");
  // Lower bound: an 8-byte time per row, every channel payload byte, and the last segment's two
  // SOG rows stored as 4-byte values.
  EXPECT_GE(size, rows * 8 + values + 2 * 4);
  // The upper bound grants each segment at most three 16-byte pieces and 8 more bytes. That is far
  // less than 4 bytes for each of an own channel's 39000 missing rows, so filling gaps row by row
  // fails here.
  EXPECT_LE(size, rows * 8 + values + 2 * 4 + kSegments * 3 * 16 + kSegments * 8);
  auto boat = r->store->boat("B");
  ASSERT_TRUE(boat.has_value());
  // SOG is stored as plain values with no missing pieces, the last two rows included.
  EXPECT_FALSE(boat->columns.at("SOG").slice().has_pieces());
  const std::vector<double> sog = values_of(boat->columns.at("SOG"));
  // Row 1005 is row 5 of segment 1, where the ramp holds 5.
  EXPECT_EQ(sog[kRows + 5], 5);
  EXPECT_TRUE(std::isnan(sog[rows - 1]));
  // Segment 0 has a float64 channel (k % 4 == 0); segments 7 and 39 have float32 ones.
  for (size_t k : {size_t{0}, size_t{7}, kSegments - 1}) {
    const Column& column = boat->columns.at("C" + std::to_string(k));
    EXPECT_EQ(column.form(), k % 4 == 0 ? Column::Form::StoreF64 : Column::Form::StoreF32);
    // NaN everywhere except segment k's block of 1000 rows, which holds the ramp 0..999.
    std::vector<double> expected(rows, kNaN);
    for (size_t row = 0; row < kRows; ++row) expected[k * kRows + row] = static_cast<double>(row);
    EXPECT_TRUE(same_values(values_of(column), expected)) << k;
  }
}

TEST(ExtractSegments, Failures) {
  struct FailCase {
    std::function<void(ArchiveBuilder&)> build;
    std::string message;
  };
  const std::string p = kEarly;
  const FailCase cases[] = {
      {[&](ArchiveBuilder& b) {
         // add_segment gets no channels, so the metadata lists none and this SOG.dat (four floats
         // for three rows) is never read. The stray member x is not read either, and extraction
         // succeeds.
         b.add_segment(p, 1, {1, 2, 3}, {});
         b.add(p + "SOG.dat", datasource::encode_dat_f32(1, std::vector<float>{1, 2, 3, 4}));
         b.add_text(p + "x", "");
       },
       ""},
      {[&](ArchiveBuilder& b) {
         // Here the metadata names SOG, so its 16-byte payload is checked against 3 rows × 4
         // bytes, and the error carries the member's path.
         b.add_text(p + "_metadata.json", R"({"version":1,"length":3,"columns":{"SOG":{}},"index":{"href":"_index.dat"}})");
         b.add(p + "_index.dat", datasource::encode_dat_f64(1, std::vector<double>{1, 2, 3}));
         b.add(p + "SOG.dat", datasource::encode_dat_f32(1, std::vector<float>{1, 2, 3, 4}));
       },
       p + "SOG.dat: payload is 16 bytes, metadata says 3 x 4 = 12"},
      {[&](ArchiveBuilder& b) {
         // The index holds three times while the metadata claims two rows.
         b.add_text(p + "_metadata.json", R"({"version":1,"length":2,"columns":{},"index":{"href":"_index.dat"}})");
         b.add(p + "_index.dat", datasource::encode_dat_f64(1, std::vector<double>{1, 2, 3}));
       },
       p + ": index length 3 != metadata length 2"},
      {[&](ArchiveBuilder& b) { b.add_text(p + "_metadata.json", R"({"version":1})"); },
       p + "_metadata.json: missing field `length` at line 1 column 13"},
      {[&](ArchiveBuilder& b) { b.add_segment("data/Other/2024-05-01/0800Z/full/", 1, {1}, {}); },
       "no boat carries data segments"},
  };
  for (const auto& c : cases) {
    ArchiveBuilder b;
    c.build(b);
    ZipArchive a = b.build();
    TempFolder dir;
    // Only boat B is listed, so the case with a segment under data/Other/ finds no boat with
    // segments.
    auto r = extract_data_segments(a, boats({"B"}), sorted_prefixes(a), dir.path());
    // An empty message marks a case that must succeed.
    if (c.message.empty()) {
      EXPECT_TRUE(r.ok());
      continue;
    }
    // ASSERT ends the whole test at the first case that succeeds when it should fail.
    ASSERT_FALSE(r.ok()) << c.message;
    EXPECT_EQ(r.error(), c.message);
  }
}

TEST(ExtractSegments, MalformedRaceInfoIsIgnored) {
  ArchiveBuilder b;
  b.add_segment(kEarly, 1, {1}, {{"SOG", false, {1}}});
  // Not valid JSON, but the segment's data still load.
  b.add_text(kEarly + "_raceinfo.json", "{not json");
  ZipArchive a = b.build();
  TempFolder dir;
  auto r = extract_data_segments(a, boats({"B"}), sorted_prefixes(a), dir.path());
  ASSERT_TRUE(r.ok());
  // The boat gets a default RaceInfo and no raw race info value at all.
  EXPECT_EQ(r->race_info.at("B"), RaceInfo{});
  EXPECT_FALSE(r->race_info_values.count("B"));
}

TEST(SegmentInMemory, ReadsWantedChannelsAsSeconds) {
  ArchiveBuilder b;
  // A version 2 index in milliseconds 500 apart reads back as seconds 0.5 apart.
  b.add_segment(kEarly, 2, {1.7e12, 1.7e12 + 500}, {{"SOG", false, {0.1, 2}}, {"Lat", true, {1, 2}}});
  // In this segment X.dat holds one value for two rows, and Y.dat is cut to 11 bytes, leaving a
  // 7-byte payload.
  b.add_text("data/B/2024-05-01/1200Z/full/_metadata.json",
             R"({"version":2,"length":2,"columns":{"X":{},"Y":{}},"index":{"href":"i.dat"}})");
  b.add("data/B/2024-05-01/1200Z/full/i.dat", encode_dat_f64(2, std::vector<double>{1, 2}));
  b.add("data/B/2024-05-01/1200Z/full/X.dat", encode_dat_f32(2, std::vector<float>{1}));
  std::vector<uint8_t> seven = encode_dat_f32(2, std::vector<float>{1, 2});
  seven.pop_back();
  b.add("data/B/2024-05-01/1200Z/full/Y.dat", seven);
  // The metadata says version 3 while the index file is encoded as version 4.
  b.add_text("data/C/2024-05-01/0000Z/full/_metadata.json",
             R"({"version":3,"length":1,"columns":{},"index":{"href":"i.dat"}})");
  b.add("data/C/2024-05-01/0000Z/full/i.dat", encode_dat_f64(4, std::vector<double>{1}));
  ZipArchive a = b.build();
  auto all = read_segment_in_memory(a, kEarly, std::nullopt);
  ASSERT_TRUE(all.ok()) << all.error();
  EXPECT_EQ(all->index, (std::vector<double>{1.7e9, 1.7e9 + 0.5}));
  // SOG was written as float32, so it reads back as 0.1f widened, not as 0.1.
  EXPECT_EQ(all->channels.at("SOG")[0], static_cast<double>(0.1f));
  // A wanted list naming no stored channel yields an empty map rather than an error.
  auto none = read_segment_in_memory(a, kEarly, std::vector<std::string>{"nothing"});
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->channels.empty());
  // Unlike extraction, the in-memory reader reports a short payload only as a length mismatch.
  EXPECT_EQ(read_segment_in_memory(a, "data/B/2024-05-01/1200Z/full/", std::vector<std::string>{"X"}).error(),
            "data/B/2024-05-01/1200Z/full/X.dat: length mismatch");
  EXPECT_EQ(read_segment_in_memory(a, "data/B/2024-05-01/1200Z/full/", std::vector<std::string>{"Y"}).error(),
            "data/B/2024-05-01/1200Z/full/Y.dat: f32 payload not multiple of 4");
  // The version check fires on the index, before any channel is read.
  EXPECT_EQ(read_segment_in_memory(a, "data/C/2024-05-01/0000Z/full/", std::nullopt).error(),
            "version mismatch: dat=4 metadata=3");
}

// Rows may be shorter than the column list, and the index longer than the rows; either way the
// gaps read as missing.
LogFile log(std::vector<std::string> columns, std::vector<double> index,
            std::vector<std::vector<std::optional<double>>> values) {
  LogFile l;
  l.columns = std::move(columns);
  l.index = std::move(index);
  l.values = LogValues(values);
  return l;
}

TEST(InlineImport, MergesLogFilesInTimeOrder) {
  std::vector<Boat> doc = boats({"empty", "B"});
  // This boat's only log has a column but no rows.
  doc[0].log_files.push_back(log({"A"}, {}, {}));
  // Milliseconds first in the list, but later in time than the file in seconds.
  doc[1].log_files.push_back(log({"B"}, {1.7e12 + 10000, 1.7e12 + 11000}, {{5}, {6}}));
  // Four times but three rows: the fourth time gets no values, the second row lacks B, and the
  // third has a null A.
  doc[1].log_files.push_back(log({"A", "B"}, {1.7e9, 1.7e9 + 1, 1.7e9 + 2, 1.7e9 + 3},
                                 {{1, 2}, {3}, {std::nullopt, 4}}));
  TempFolder dir;
  auto store = import_inline_log_data(doc, dir.path());
  ASSERT_TRUE(store.ok()) << store.error();
  auto b = (*store)->boat("B");
  std::vector<double> index;
  for (double t : b->index()) index.push_back(t);
  // The millisecond file's times become 1.7e9 + 10 and + 11 and sort after the seconds file.
  EXPECT_EQ(index, (std::vector<double>{1.7e9, 1.7e9 + 1, 1.7e9 + 2, 1.7e9 + 3, 1.7e9 + 10, 1.7e9 + 11}));
  EXPECT_TRUE(same_values(values_of(b->columns.at("A")), {1, 3, kNaN, kNaN, kNaN, kNaN}));
  // B gets 2 and 4 from the seconds file and 5 and 6 from the millisecond file, with NaN where a
  // row lacked it.
  EXPECT_TRUE(same_values(values_of(b->columns.at("B")), {2, kNaN, 4, kNaN, 5, 6}));
  EXPECT_EQ(b->columns.at("A").form(), Column::Form::StoreF64);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "boat0000.cols"));
  TempFolder none;
  // A list of boats with no log files makes the import fail with this message.
  EXPECT_EQ(import_inline_log_data(boats({"x"}), none.path()).error(), "no boat carries inline log data");
}

// A log that declares far more columns than it fills: the store holds the time index, the
// filled columns and one missing piece for each of the others, and every declared column still
// reads (the empty ones as missing values throughout).
TEST(InlineImport, DeclaredColumnsWithoutValuesCostAPieceEach) {
  constexpr size_t kDeclared = 20000;
  constexpr size_t kRows = 500;
  std::vector<std::string> columns;
  for (size_t c = 0; c < kDeclared; ++c) columns.push_back("C" + std::to_string(c));
  std::vector<double> index;
  std::vector<std::vector<std::optional<double>>> values;
  for (size_t r = 0; r < kRows; ++r) {
    index.push_back(1.7e9 + static_cast<double>(r));
    // Only the second column holds values; the rest of each row is missing or null.
    values.push_back({std::nullopt, static_cast<double>(r)});
  }
  std::vector<Boat> doc = boats({"B"});
  doc[0].log_files.push_back(log(columns, index, values));
  // A second file fills one of the columns the first one left empty.
  doc[0].log_files.push_back(log({"C7", "C9"}, {1.8e9}, {{std::nullopt, 9}}));
  TempFolder dir;
  auto store = import_inline_log_data(doc, dir.path());
  ASSERT_TRUE(store.ok()) << store.error();
  const uint64_t rows = kRows + 1;
  // The index, C1, C9's one value, and 16 bytes a piece: C9's two, one for each other column.
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "boat0000.cols"), 2 * rows * 8 + 8 + kDeclared * 16);
  auto b = (*store)->boat("B");
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->columns.size(), kDeclared);
  std::vector<double> c1(values_of(b->columns.at("C1")));
  EXPECT_EQ(c1[0], 0);
  EXPECT_EQ(c1[kRows - 1], static_cast<double>(kRows - 1));
  // Row 500 belongs to the second file, which has no C1.
  EXPECT_TRUE(std::isnan(c1[kRows]));
  std::vector<double> c9(rows, kNaN);
  c9[kRows] = 9;
  EXPECT_TRUE(same_values(values_of(b->columns.at("C9")), c9));
  // C7's only entry was null, so it reads like a column never filled.
  for (const char* empty : {"C0", "C7", "C19999"}) {
    EXPECT_TRUE(same_values(values_of(b->columns.at(empty)), std::vector<double>(rows, kNaN))) << empty;
  }
}

}  // namespace
}  // namespace datasource
