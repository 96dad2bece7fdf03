/*
 * Exercises the column store from writing to reading. A ColumnWriter is created from a plan of row
 * count and column types and must be fed in order: the index (whole or in parts), then each
 * planned column between begin_column and end_column, then finish. write_store_index turns the
 * finished entries into store.json, which open_column_store reads, checks against the mapped files
 * and serves as boat views. Long missing runs are kept as pieces rather than stored values, laid
 * out by PieceBuilder. ColumnCursor answers sample-and-hold lookups by time, keeping a row hint
 * between calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>

#include "datasource/colstore/column_store.h"
#include "datasource/colstore/column_writer.h"
#include "datasource/tests/temp_folder.h"

namespace datasource {
using test_support::TempFolder;
namespace {

// Marks missing rows in expected lists; since NaN never equals itself, such lists are compared
// with same_rows rather than ==.
const double kNaN = std::nan("");

// Raw host-order bytes of the floats, four per value, as write_chunk takes them for a float32
// column.
std::vector<uint8_t> f32_bytes(std::initializer_list<float> values) {
  std::vector<uint8_t> out(values.size() * 4);
  std::memcpy(out.data(), values.begin(), out.size());
  return out;
}

// The float64 counterpart: eight bytes per value.
std::vector<uint8_t> f64_bytes(const std::vector<double>& values) {
  std::vector<uint8_t> out(values.size() * 8);
  std::memcpy(out.data(), values.data(), out.size());
  return out;
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Numbers are zero-padded to four digits; a longer number widens the name instead of being cut.
TEST(ColumnWriter, FileNames) {
  EXPECT_EQ(column_file_name(0), "boat0000.cols");
  EXPECT_EQ(column_file_name(12), "boat0012.cols");
  EXPECT_EQ(column_file_name(12345), "boat12345.cols");
}

// Each misstep is refused with the file's name and leaves the writer usable: after the short index
// fails, the full one is still accepted.
TEST(ColumnWriter, RefusesWritesThatStrayFromThePlan) {
  TempFolder dir;
  auto w = ColumnWriter::create(dir.path(), 3, "b", plan_columns(3, {{"A", false}, {"B", true}}));
  ASSERT_TRUE(w.ok());
  auto idx = w->write_index(std::vector<double>{1, 2});
  // The message gives the value count and the byte offset the values would land at, against the
  // planned count and offset.
  EXPECT_EQ(idx.error(), "boat0003.cols: index does not match the plan (2 values at 0, planned 3 at 0)");
  ASSERT_TRUE(w->write_index(std::vector<double>{1, 2, 3}).ok());
  EXPECT_EQ(w->write_chunk(f32_bytes({1})).error(), "boat0003.cols: chunk written outside a column");
  EXPECT_EQ(w->end_column().error(), "boat0003.cols: end_column outside a column");
  EXPECT_EQ(w->begin_column("B").error(),
            "boat0003.cols: column order diverged from the plan (B where A was planned)");
  // begin_column reports the planned type: A was planned with false, so it is not float64.
  auto is_f64 = w->begin_column("A");
  ASSERT_TRUE(is_f64.ok());
  EXPECT_FALSE(*is_f64);
  EXPECT_EQ(w->begin_column("A").error(), "boat0003.cols: column A began inside another");
  ASSERT_TRUE(w->write_chunk(f32_bytes({1, 2})).ok());
  // Row counts are checked when the column ends, not per chunk: 2 of the planned 3.
  EXPECT_EQ(w->end_column().error(), "boat0003.cols: column A wrote 2 rows, planned 3");
  // finish takes the writer by rvalue, so the writer is consumed whether it succeeds or fails.
  EXPECT_EQ(std::move(*w).finish().error(), "boat0003.cols: finished inside a column");
}

// Index parts accumulate, and no column may begin until all planned index rows are in.
TEST(ColumnWriter, TheIndexMayComeInParts) {
  TempFolder dir;
  auto w = ColumnWriter::create(dir.path(), 0, "b", plan_columns(3, {{"A", false}}));
  ASSERT_TRUE(w.ok());
  ASSERT_TRUE(w->write_index_part(std::vector<double>{1, 2}).ok());
  EXPECT_EQ(w->begin_column("A").error(), "boat0000.cols: column A began after 2 of 3 index rows");
  // A part that would overshoot is refused: 2 rows already written put the next part at byte 16 (2
  // × 8), and 2 + 2 exceeds the 3 planned.
  EXPECT_EQ(w->write_index_part(std::vector<double>{3, 4}).error(),
            "boat0000.cols: index part does not match the plan (2 values at 16, planned 3 at 0)");
  ASSERT_TRUE(w->write_index_part(std::vector<double>{3}).ok());
  ASSERT_TRUE(w->begin_column("A").ok());
  ASSERT_TRUE(w->write_chunk(f32_bytes({7, 8, 9})).ok());
  ASSERT_TRUE(w->end_column().ok());
  auto entry = std::move(*w).finish();
  ASSERT_TRUE(entry.ok()) << entry.error();
  // open_column_store reads store.json, so the finished entry has to be written into it first.
  ASSERT_TRUE(write_store_index(dir.path(), {*entry}).ok());
  auto store = open_column_store(dir.path());
  ASSERT_TRUE(store.ok()) << store.error();
  auto boat = (*store)->boat("b");
  ASSERT_TRUE(boat.has_value());
  EXPECT_EQ(boat->index()[2], 3.0);
  EXPECT_EQ(boat->columns.at("A").slice()[2], 9.0);
}

TEST(ColumnWriter, FinishCountsPlannedColumns) {
  TempFolder dir;
  auto w = ColumnWriter::create(dir.path(), 0, "b", plan_columns(2, {{"A", false}, {"B", true}, {"C", true}}));
  ASSERT_TRUE(w->write_index(std::vector<double>{1, 2}).ok());
  // finish counts the columns that were ended against the plan, here none of three.
  EXPECT_EQ(std::move(*w).finish().error(), "boat0000.cols: 0 of 3 planned columns written");
  auto again = ColumnWriter::create(dir.path(), 0, "b", plan_columns(0, {}));
  // create refuses a file that already exists; rfind at position 0 equal to 0 tests that the
  // message starts with the prefix.
  EXPECT_EQ(again.error().rfind("create " + (dir.path() / "boat0000.cols").string() + ": ", 0), 0u);
}

// Two boats written and read back through the mapping.
struct WrittenStore {
  TempFolder dir;
  std::vector<WrittenBoat> entries;
  // Builds "alpha" with a float32 column whose middle row is missing and a float64 column, plus
  // "empty" with no rows and no columns; EXPECT is used because gtest's ASSERT cannot be used in a
  // constructor.
  WrittenStore() {
    auto a = ColumnWriter::create(dir.path(), 0, "alpha", plan_columns(3, {{"SOG", false}, {"Lat", true}}));
    EXPECT_TRUE(a->write_index(std::vector<double>{100, 101, 102}).ok());
    EXPECT_TRUE(a->begin_column("SOG").ok());
    EXPECT_TRUE(a->write_chunk(f32_bytes({5.5f})).ok());
    // Row 1 of SOG is left missing and reads back as nullopt.
    EXPECT_TRUE(a->write_missing(1).ok());
    EXPECT_TRUE(a->write_chunk(f32_bytes({6.25f})).ok());
    EXPECT_TRUE(a->end_column().ok());
    EXPECT_TRUE(a->begin_column("Lat").ok());
    EXPECT_TRUE(a->write_chunk(f64_bytes({59.123456789012345, 59.2, 59.3})).ok());
    EXPECT_TRUE(a->end_column().ok());
    entries.push_back(*std::move(*a).finish());
    auto b = ColumnWriter::create(dir.path(), 1, "empty", plan_columns(0, {}));
    // A boat may have zero rows; its index is still written, empty.
    EXPECT_TRUE(b->write_index({}).ok());
    entries.push_back(*std::move(*b).finish());
    EXPECT_TRUE(write_store_index(dir.path(), entries).ok());
  }
};

TEST(ColumnStore, WritesAndReadsWithoutCopying) {
  WrittenStore w;
  // The 64 bytes trace as the 3-double index at 0 (24 bytes), SOG's 3 floats at 24 (12 bytes,
  // padded to 40 so the next column stays 8-aligned), and Lat's 3 doubles at 40 (24 bytes).
  EXPECT_EQ(read_file(w.dir.path() / "store.json"),
            R"({"version":1,"boats":[{"key":"alpha","file":"boat0000.cols","rows":3,"bytes":64,"index_offset":0,)"
            R"("columns":[{"name":"SOG","offset":24,"len":3,"dtype":"float32"},{"name":"Lat","offset":40,"len":3,"dtype":"float64"}]},)"
            R"({"key":"empty","file":"boat0001.cols","rows":0,"bytes":0,"index_offset":0,"columns":[]}]})");
  EXPECT_EQ(std::filesystem::file_size(w.dir.path() / "boat0000.cols"), 64u);
  auto store = open_column_store(w.dir.path());
  ASSERT_TRUE(store.ok()) << store.error();
  auto alpha = (*store)->boat("alpha");
  ASSERT_TRUE(alpha.has_value());
  EXPECT_EQ(alpha->len(), 3u);
  // time_ms scales the index by 1000: 102 becomes 102000.
  EXPECT_EQ(alpha->time_ms(2), 102000.0);
  EXPECT_EQ(alpha->time_span(), std::make_pair(100.0, 102.0));
  EXPECT_EQ(alpha->value("SOG", 0), 5.5);
  EXPECT_EQ(alpha->value("SOG", 1), std::nullopt);
  // A row past the end yields nullopt rather than an error.
  EXPECT_EQ(alpha->value("SOG", 3), std::nullopt);
  EXPECT_EQ(alpha->value("Lat", 0), 59.123456789012345);
  EXPECT_EQ(alpha->channel_names(), (std::vector<std::string>{"Lat", "SOG"}));
  // The slice points into the mapping.
  const uint8_t* mapped = (*store)->mapping(0).data();
  // The slice's pointer is the mapping base plus SOG's recorded offset 24, so reading copies
  // nothing.
  EXPECT_EQ(alpha->columns.at("SOG").slice().data(), mapped + 24);
  EXPECT_EQ(alpha->columns.at("SOG").form(), Column::Form::StoreF32);
  auto empty = (*store)->boat("empty");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->is_empty());
  EXPECT_EQ(empty->time_span(), std::nullopt);
  EXPECT_FALSE((*store)->boat("nope").has_value());
  // The store stays mapped while a boat view lives.
  auto held = std::move(*alpha);
  // Replacing the store result drops that handle, yet the view still reads row 2, so the view
  // keeps the mapping alive itself.
  store = base::make_error("dropped");
  EXPECT_EQ(held.value("SOG", 2), 6.25);
}

// Rows as a dense list, NaN where missing.
std::vector<double> dense(const ColumnSlice& slice) {
  std::vector<double> out;
  for (double v : slice) out.push_back(v);
  return out;
}

// Equal when sizes match and each pair is equal or both NaN.
bool same_rows(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    if (!(a[k] == b[k] || (std::isnan(a[k]) && std::isnan(b[k])))) return false;
  }
  return true;
}

// Missing runs of at most 32 bytes are stored as NaN values, longer ones become pieces: width 8
// stores 4 (32 bytes) but not 5 (40); width 4 stores 8 (32) but not 9 (36). A piece is a first row
// and the index of its first stored value, or M for none. In "five are a piece", rows 0–2 give
// {0,0}, rows 3–7 give {3,M}, rows 8–9 begin at stored value 3, giving {8,3}, with 5 stored in
// all. Without any long run the list stays empty.
TEST(PieceBuilder, LongMissingRunsArePiecesShortOnesStoredValues) {
  struct Step {
    bool missing;
    uint64_t rows;
  };
  struct Case {
    const char* name;
    size_t width;
    std::vector<Step> steps;
    std::vector<ColumnPiece> pieces;
    uint64_t stored;
  };
  // Marks a piece that holds no stored values.
  const uint64_t M = kMissingPiece;
  const Case cases[] = {
      {"all stored", 8, {{false, 3}, {false, 2}}, {}, 5},
      {"four 64-bit values are stored", 8, {{false, 3}, {true, 4}, {false, 2}}, {}, 9},
      {"five are a piece", 8, {{false, 3}, {true, 5}, {false, 2}}, {{0, 0}, {3, M}, {8, 3}}, 5},
      {"eight 32-bit values are stored", 4, {{true, 8}, {false, 1}}, {}, 9},
      {"nine are a piece", 4, {{true, 9}, {false, 1}}, {{0, M}, {9, 0}}, 1},
      {"runs in a row merge", 8, {{false, 1}, {true, 3}, {true, 3}, {false, 1}}, {{0, 0}, {1, M}, {7, 1}}, 2},
      {"a short run after a piece joins it", 8, {{true, 9}, {false, 0}, {true, 1}}, {{0, M}}, 0},
      {"a whole column missing", 8, {{true, 1000}}, {{0, M}}, 0},
      {"missing at the end", 4, {{false, 2}, {true, 100}}, {{0, 0}, {2, M}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PieceBuilder b(c.width);
    uint64_t nan = 0, rows = 0;
    for (const Step& step : c.steps) {
      rows += step.rows;
      if (step.missing) {
        b.add_missing(step.rows);
      } else {
        // add_values returns how many NaN fillers it stored for a short missing run held back
        // before these values; finish does the same for a trailing run.
        nan += b.add_values(step.rows);
      }
    }
    nan += b.finish();
    EXPECT_EQ(b.rows(), rows);
    EXPECT_EQ(b.stored_values(), c.stored);
    const auto pieces = b.take_pieces();
    EXPECT_EQ(pieces, c.pieces);
    // Without pieces every row is stored; with them, stored_values_of_pieces derives the count
    // from the table and the row count.
    uint64_t stored = rows;
    if (!pieces.empty()) ASSERT_TRUE(stored_values_of_pieces(pieces, rows, stored));
    EXPECT_EQ(stored, c.stored);
    uint64_t given = 0;
    for (const Step& step : c.steps) given += step.missing ? 0 : step.rows;
    // The fillers are the stored values not given by the caller, e.g. 9 − 5 = 4 in the second
    // case.
    EXPECT_EQ(nan, c.stored - given);
  }
}

TEST(PieceBuilder, PiecesThatDoNotFitTheirRowsAreRefused) {
  const uint64_t M = kMissingPiece;
  uint64_t stored = 0;
  // Over 10 rows, rows 4–5 hold values 0–1 and row 9 holds value 2, so 3 values are stored.
  EXPECT_TRUE(stored_values_of_pieces(std::vector<ColumnPiece>{{0, M}, {4, 0}, {6, M}, {9, 2}}, 10, stored));
  EXPECT_EQ(stored, 3u);
  // A valid table starts at row 0, has strictly rising first rows below the row count, and its
  // value pieces begin at value 0 and continue without gaps: in the last case {0,0} covers rows
  // 0–1, so the next value piece should start at value 2, not 3.
  const std::vector<ColumnPiece> bad[] = {
      {},                            // no piece
      {{1, 0}},                      // not from row 0
      {{0, 0}, {0, M}},              // an empty piece
      {{0, M}, {5, 0}, {3, M}},      // out of order
      {{0, M}, {10, 0}},             // a piece past the rows
      {{0, 1}},                      // values not from the first
      {{0, 0}, {2, M}, {5, 3}},      // a gap in the values
  };
  for (const auto& pieces : bad) EXPECT_FALSE(stored_values_of_pieces(pieces, 10, stored)) << pieces.size();
}

// A column whose missing runs are pieces reads as the same rows as its dense form, through
// indexing, iteration, ranges and the cursor, from the store and from memory alike.
TEST(ColumnStore, ColumnsInPiecesReadAsTheirRows) {
  TempFolder dir;
  const size_t rows = 4000;
  std::vector<double> times(rows);
  // Index times run from 1000 to 4999 seconds, one per row.
  for (size_t k = 0; k < rows; ++k) times[k] = 1000.0 + static_cast<double>(k);
  // Values in stretches, missing between them (long and short runs); 32-bit and 64-bit.
  std::mt19937_64 rng(7);
  // Runs alternate values and missing, starting with values, each 1 to 300 rows with the last cut
  // to fit; the fixed seed keeps the layout reproducible.
  std::vector<std::pair<bool, uint64_t>> runs;
  for (uint64_t done = 0; done < rows;) {
    const uint64_t n = std::min<uint64_t>(rows - done, 1 + rng() % 300);
    runs.emplace_back(runs.size() % 2 == 1, n);
    done += n;
  }
  std::vector<double> expected;
  auto w = ColumnWriter::create(dir.path(), 0, "b", plan_columns(rows, {{"F", false}, {"D", true}}));
  ASSERT_TRUE(w.ok());
  ASSERT_TRUE(w->write_index(times).ok());
  for (bool f64 : {false, true}) {
    ASSERT_TRUE(w->begin_column(f64 ? "D" : "F").ok());
    expected.clear();
    for (const auto& [missing, n] : runs) {
      if (missing) {
        ASSERT_TRUE(w->write_missing(n).ok());
        expected.insert(expected.end(), n, kNaN);
        continue;
      }
      std::vector<double> values(n);
      // Each value is its own row number, so any misplaced row shows; numbers below 4000 stay
      // exact as float.
      for (auto& v : values) v = static_cast<double>(expected.size() + (&v - values.data()));
      expected.insert(expected.end(), values.begin(), values.end());
      std::vector<float> narrow(values.begin(), values.end());
      auto bytes = f64 ? f64_bytes(values) : std::vector<uint8_t>(reinterpret_cast<uint8_t*>(narrow.data()),
                                                                   reinterpret_cast<uint8_t*>(narrow.data() + n));
      ASSERT_TRUE(w->write_chunk(bytes).ok());
    }
    ASSERT_TRUE(w->end_column().ok());
  }
  auto entry = std::move(*w).finish();
  ASSERT_TRUE(entry.ok()) << entry.error();
  // Some missing runs are long enough to be pieces, so both columns carry a table of pieces.
  ASSERT_TRUE(entry->pieces[0].has_value());
  ASSERT_TRUE(entry->pieces[1].has_value());
  ASSERT_TRUE(write_store_index(dir.path(), {*entry}).ok());
  // About half the rows are missing, and they take no room.
  EXPECT_LT(std::filesystem::file_size(dir.path() / "boat0000.cols"), rows * (8 + 4 + 8) * 3 / 4);
  auto store = open_column_store(dir.path());
  ASSERT_TRUE(store.ok()) << store.error();
  auto boat = (*store)->boat("b");
  ASSERT_TRUE(boat.has_value());

  // The same rows held in memory.
  std::vector<double> stored_values;
  // Rebuilds the same layout for doubles in memory, so the owned column has pieces like the stored
  // ones.
  PieceBuilder layout(8);
  for (const auto& [missing, n] : runs) {
    if (missing) {
      layout.add_missing(n);
    } else {
      // The fillers for a short gap held back before this stretch come first; row is then the
      // stretch's first row.
      stored_values.insert(stored_values.end(), layout.add_values(n), kNaN);
      const size_t row = static_cast<size_t>(layout.rows() - n);
      stored_values.insert(stored_values.end(), expected.begin() + row, expected.begin() + row + n);
    }
  }
  stored_values.insert(stored_values.end(), layout.finish(), kNaN);
  const Column owned = Column::owned(stored_values, layout.take_pieces(), rows);

  for (const Column* column : {&std::as_const(boat->columns).at("F"), &std::as_const(boat->columns).at("D"), &owned}) {
    const ColumnSlice slice = column->slice();
    EXPECT_TRUE(slice.has_pieces());
    ASSERT_EQ(slice.size(), rows);
    EXPECT_TRUE(same_rows(dense(slice), expected));
    for (int k = 0; k < 300; ++k) {
      // Bounds are drawn from 0 to rows inclusive, so empty ranges and ranges ending at the last
      // row occur.
      const size_t a = rng() % (rows + 1), b = rng() % (rows + 1);
      const size_t first = std::min(a, b), end = std::max(a, b);
      const ColumnSlice part = slice.range(first, end);
      const std::vector<double> want(expected.begin() + first, expected.begin() + end);
      ASSERT_TRUE(same_rows(dense(part), want)) << first << ".." << end;
      for (size_t r = first; r < end; r += 37) {
        ASSERT_TRUE(same_rows({part[r - first]}, {expected[r]})) << r;
        ASSERT_TRUE(same_rows({slice[r]}, {expected[r]})) << r;
      }
    }
    // Sample and hold across the pieces, as over the dense rows.
    ColumnCursor cursor{slice, boat->index(), 0};
    // The same lookups over the dense rows serve as the reference.
    ColumnCursor plain{ColumnSlice(ColumnType::Float64, expected.data(), rows), boat->index(), 0};
    for (size_t r = 0; r < rows; r += 7) ASSERT_EQ(cursor.value_at(times[r]), plain.value_at(times[r])) << r;
  }
  EXPECT_TRUE(boat->columns.at("F").slice().same_view(boat->columns.at("F").slice()));
  // A subrange is a different view even though it shares the data.
  EXPECT_FALSE(boat->columns.at("F").slice().same_view(boat->columns.at("F").slice().range(1, rows)));
}

TEST(ColumnStore, ChannelNamesInByteOrder) {
  BoatColumns boat(std::vector<double>{1});
  for (const char* name : {"SOG", "heel", "Heading", "BoatSpeed"}) boat.columns.emplace(name, Column::owned({1}));
  // Byte order puts capitals before lower case, so "heel" sorts last.
  EXPECT_EQ(boat.channel_names(), (std::vector<std::string>{"BoatSpeed", "Heading", "SOG", "heel"}));
}

// Each case overwrites store.json in a freshly written store; the offsets check out as 56 + 3 × 4
// = 68 past 64 bytes, 2^61 × 8 wrapping 64 bits, and 4 pieces of 16 bytes from 8 ending at 72.
TEST(ColumnStore, OpeningChecksEveryDescriptor) {
  struct OpenCase {
    std::string store_json;
    std::string message;  // with {d} for the folder
  };
  const std::string cols = "boat0000.cols";
  const OpenCase cases[] = {
      {R"({"version":2,"boats":[]})", "store.json: version 2"},
      {R"({"version":1})", "store.json: missing field `boats` at line 1 column 13"},
      {R"({"version":1,"boats":[{"key":"a","file":"boat0000.cols","rows":3,"bytes":64,"index_offset":0,"columns":[{"name":"X","offset":12,"len":3,"dtype":"float32"}]}]})",
       "{d}/boat0000.cols: offset 12 is not 8-aligned"},
      {R"({"version":1,"boats":[{"key":"a","file":"boat0000.cols","rows":3,"bytes":64,"index_offset":0,"columns":[{"name":"X","offset":56,"len":3,"dtype":"float32"}]}]})",
       "{d}/boat0000.cols: descriptor 56..68 outside a 64-byte mapping"},
      {R"({"version":1,"boats":[{"key":"a","file":"boat0000.cols","rows":3,"bytes":64,"index_offset":0,"columns":[{"name":"X","offset":8,"len":2305843009213693952,"dtype":"float64"}]}]})",
       "{d}/boat0000.cols: descriptor overflows"},
      {R"({"version":1,"boats":[{"key":"a","file":"boat0000.cols","rows":3,"bytes":64,"index_offset":0,"columns":[{"name":"X","offset":24,"len":3,"dtype":"int8"}]}]})",
       "{d}/boat0000.cols: column X dtype int8"},
      {R"({"version":1,"boats":[{"key":"a","file":"boat0000.cols","rows":3,"bytes":50,"index_offset":0,"columns":[]}]})",
       "{d}/boat0000.cols: 64 bytes mapped, 50 recorded"},
      {R"({"version":1,"boats":[{"key":"a","file":"missing.cols","rows":3,"bytes":64,"index_offset":0,"columns":[]}]})",
       "open {d}/missing.cols: No such file or directory"},
      {R"({"version":1,"boats":[{"key":"a","file":"boat0000.cols","rows":3,"bytes":64,"index_offset":0,"columns":[["X",24,3,"float32"]]}]})",
       "store.json: invalid type: string \"X\", expected u64 at line 1 column 108"},
      {R"({"version":1,"boats":[{"key":"a","file":"boat0000.cols","rows":3,"bytes":64,"index_offset":0,"columns":[{"name":"X","offset":24,"len":3,"dtype":"float32","pieces":1}]}]})",
       "{d}/boat0000.cols: column X has an incomplete table of pieces"},
      {R"({"version":1,"boats":[{"key":"a","file":"boat0000.cols","rows":3,"bytes":64,"index_offset":0,"columns":[{"name":"X","offset":24,"len":3,"dtype":"float32","pieces":0,"pieces_offset":0}]}]})",
       "{d}/boat0000.cols: column X has an incomplete table of pieces"},
      {R"({"version":1,"boats":[{"key":"a","file":"boat0000.cols","rows":3,"bytes":64,"index_offset":0,"columns":[{"name":"X","offset":24,"len":3,"dtype":"float32","pieces":4,"pieces_offset":8}]}]})",
       "{d}/boat0000.cols: descriptor 8..72 outside a 64-byte mapping"},
      // The index's times read as pieces: 100.0 as a first row is no row 0.
      {R"({"version":1,"boats":[{"key":"a","file":"boat0000.cols","rows":3,"bytes":64,"index_offset":0,"columns":[{"name":"X","offset":24,"len":3,"dtype":"float32","pieces":1,"pieces_offset":0}]}]})",
       "{d}/boat0000.cols: column X has pieces that do not fit its 3 rows"},
  };
  for (const auto& c : cases) {
    WrittenStore w;
    std::filesystem::remove(w.dir.path() / "store.json");
    std::ofstream(w.dir.path() / "store.json") << c.store_json;
    auto r = open_column_store(w.dir.path());
    std::string expected = c.message;
    // Replaces the {d} placeholder with this case's folder.
    if (auto at = expected.find("{d}"); at != std::string::npos) expected.replace(at, 3, w.dir.path().string());
    ASSERT_FALSE(r.ok()) << c.store_json;
    EXPECT_EQ(r.error(), expected);
  }
  // A folder without store.json fails at reading it.
  TempFolder none;
  EXPECT_EQ(open_column_store(none.path()).error(),
            "read " + none.path().string() + "/store.json: No such file or directory");
}

// A lookup takes the last row whose time is at most t, holding the last non-NaN value over NaN
// rows: 12.7 falls on row 12, which is NaN, so row 10's 1 is held. Before the first time gives
// nullopt; past the last gives the last value.
TEST(ColumnCursor, SampleAndHoldTable) {
  std::vector<double> index{10, 11, 12, 13};
  std::vector<double> values{1, kNaN, kNaN, 4};
  struct Lookup {
    double t;
    std::optional<double> value;
  };
  const Lookup lookups[] = {{9.5, std::nullopt}, {10, 1}, {12.7, 1}, {13, 4}, {1000, 4}};
  for (const auto& l : lookups) {
    // A fresh cursor per lookup, so each starts from hint 0.
    ColumnCursor c{ColumnSlice(ColumnType::Float64, values.data(), 4), ColumnSlice(ColumnType::Float64, index.data(), 4), 0};
    EXPECT_EQ(c.value_at(l.t), l.value) << l.t;
  }
  std::vector<double> dup_index{10, 10, 11};
  std::vector<double> dup_values{1, 2, 3};
  ColumnCursor dup{ColumnSlice(ColumnType::Float64, dup_values.data(), 3), ColumnSlice(ColumnType::Float64, dup_index.data(), 3), 0};
  // Among equal times the later row wins: row 1, value 2, and the hint is left there.
  EXPECT_EQ(dup.value_at(10), 2);
  EXPECT_EQ(dup.hint, 1u);
}

// A value is held for at most 32 rows: in gap the last value sits at row 39, 33 rows before 72, so
// nothing is held; in held row 40's 7 reaches 72 (32 rows) but not 73.
TEST(ColumnCursor, NanRunsAreBridgedFor32Rows) {
  std::vector<double> index(101);
  for (size_t k = 0; k < index.size(); ++k) index[k] = static_cast<double>(k);
  std::vector<double> gap(101, 1.0);
  for (size_t k = 40; k <= 100; ++k) gap[k] = kNaN;
  std::vector<double> held = gap;
  held[40] = 7;
  auto at = [&](const std::vector<double>& v, double t) {
    ColumnCursor c{ColumnSlice(ColumnType::Float64, v.data(), v.size()), ColumnSlice(ColumnType::Float64, index.data(), index.size()), 0};
    return c.value_at(t);
  };
  EXPECT_EQ(at(gap, 72), std::nullopt);
  EXPECT_EQ(at(held, 72), 7);
  EXPECT_EQ(at(held, 73), std::nullopt);
}

// About one step in four repeats a time, and values equal row numbers, so each result names the
// row found; the reference is the last row at or before the query, found by upper_bound.
TEST(ColumnCursor, HintedLookupsAgreeWithBisection) {
  std::mt19937_64 rng(3);
  std::vector<double> index(50000);
  double t = 0;
  for (auto& v : index) {
    t += (rng() % 4 == 0) ? 0.0 : std::uniform_real_distribution<double>(0.01, 2.0)(rng);
    v = t;
  }
  std::vector<float> values(index.size());
  for (size_t k = 0; k < values.size(); ++k) values[k] = static_cast<float>(k);
  ColumnCursor cursor{ColumnSlice(ColumnType::Float32, values.data(), values.size()),
                      ColumnSlice(ColumnType::Float64, index.data(), index.size()), 0};
  std::uniform_real_distribution<double> pick(-5, t + 5);
  for (int k = 0; k < 1000000; ++k) {
    // Mostly small steps forward, sometimes jumps anywhere.
    double q = (k % 8 == 0) ? pick(rng) : index[std::min(index.size() - 1, cursor.hint + rng() % 80)] + 0.001;
    auto got = cursor.value_at(q);
    auto it = std::upper_bound(index.begin(), index.end(), q);
    if (it == index.begin()) {
      ASSERT_EQ(got, std::nullopt);
      continue;
    }
    size_t expected_row = static_cast<size_t>(it - index.begin()) - 1;
    ASSERT_EQ(got, static_cast<double>(expected_row)) << q;
    // The hint must end on the row found, which keeps later nearby lookups short.
    ASSERT_EQ(cursor.hint, expected_row);
  }
}

TEST(BoatColumns, ValueAtTimeKeepsTheCallersHint) {
  BoatColumns boat(std::vector<double>{0, 1, 2, 3});
  boat.columns.emplace("X", Column::owned({5, 6, 7, 8}));
  size_t hint = 99;
  // The caller's hint is used and updated even when it starts out of range: 2.5 falls on row 2,
  // value 7.
  EXPECT_EQ(boat.value_at_time("X", 2.5, hint), 7);
  EXPECT_EQ(hint, 2u);
  size_t untouched = 42;
  // An unknown channel returns nullopt and leaves the hint as it was.
  EXPECT_EQ(boat.value_at_time("Y", 2.5, untouched), std::nullopt);
  EXPECT_EQ(untouched, 42u);
}

}  // namespace
}  // namespace datasource
