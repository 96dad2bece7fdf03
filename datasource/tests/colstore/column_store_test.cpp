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

const double kNaN = std::nan("");

std::vector<uint8_t> f32_bytes(std::initializer_list<float> values) {
  std::vector<uint8_t> out(values.size() * 4);
  std::memcpy(out.data(), values.begin(), out.size());
  return out;
}

std::vector<uint8_t> f64_bytes(const std::vector<double>& values) {
  std::vector<uint8_t> out(values.size() * 8);
  std::memcpy(out.data(), values.data(), out.size());
  return out;
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ColumnPlan, OffsetsAreEightAligned) {
  ColumnPlan plan = plan_columns(3, {{"A", false}, {"B", true}, {"C", false}});
  ASSERT_EQ(plan.columns.size(), 3u);
  EXPECT_EQ(plan.columns[0].offset, 24u);
  EXPECT_EQ(plan.columns[1].offset, 40u);
  EXPECT_EQ(plan.columns[1].dtype, "float64");
  EXPECT_EQ(plan.columns[2].offset, 64u);
  EXPECT_EQ(plan.columns[2].len, 3u);
  EXPECT_EQ(plan.bytes, 76u);
  ColumnPlan empty = plan_columns(0, {{"A", false}, {"B", true}});
  EXPECT_EQ(empty.columns[0].offset, 0u);
  EXPECT_EQ(empty.columns[1].offset, 0u);
  EXPECT_EQ(empty.bytes, 0u);
}

TEST(ColumnWriter, FileNames) {
  EXPECT_EQ(column_file_name(0), "boat0000.cols");
  EXPECT_EQ(column_file_name(12), "boat0012.cols");
  EXPECT_EQ(column_file_name(12345), "boat12345.cols");
}

TEST(ColumnWriter, RefusesWritesThatStrayFromThePlan) {
  TempFolder dir;
  auto w = ColumnWriter::create(dir.path(), 3, "b", plan_columns(3, {{"A", false}, {"B", true}}));
  ASSERT_TRUE(w.ok());
  auto idx = w->write_index(std::vector<double>{1, 2});
  EXPECT_EQ(idx.error(), "boat0003.cols: index does not match the plan (2 values at 0, planned 3 at 0)");
  ASSERT_TRUE(w->write_index(std::vector<double>{1, 2, 3}).ok());
  EXPECT_EQ(w->write_chunk(f32_bytes({1})).error(), "boat0003.cols: chunk written outside a column");
  EXPECT_EQ(w->end_column().error(), "boat0003.cols: end_column outside a column");
  EXPECT_EQ(w->begin_column("B").error(),
            "boat0003.cols: column order diverged from the plan (B where A was planned)");
  auto is_f64 = w->begin_column("A");
  ASSERT_TRUE(is_f64.ok());
  EXPECT_FALSE(*is_f64);
  EXPECT_EQ(w->begin_column("A").error(), "boat0003.cols: column A began inside another");
  ASSERT_TRUE(w->write_chunk(f32_bytes({1, 2})).ok());
  EXPECT_EQ(w->end_column().error(), "boat0003.cols: column A wrote 8 bytes, planned 12");
  EXPECT_EQ(std::move(*w).finish().error(), "boat0003.cols: finished inside a column");
}

TEST(ColumnWriter, TheIndexMayComeInParts) {
  TempFolder dir;
  auto w = ColumnWriter::create(dir.path(), 0, "b", plan_columns(3, {{"A", false}}));
  ASSERT_TRUE(w.ok());
  ASSERT_TRUE(w->write_index_part(std::vector<double>{1, 2}).ok());
  EXPECT_EQ(w->begin_column("A").error(), "boat0000.cols: column A began after 2 of 3 index rows");
  EXPECT_EQ(w->write_index_part(std::vector<double>{3, 4}).error(),
            "boat0000.cols: index part does not match the plan (2 values at 16, planned 3 at 0)");
  ASSERT_TRUE(w->write_index_part(std::vector<double>{3}).ok());
  ASSERT_TRUE(w->begin_column("A").ok());
  ASSERT_TRUE(w->write_chunk(f32_bytes({7, 8, 9})).ok());
  ASSERT_TRUE(w->end_column().ok());
  auto entry = std::move(*w).finish();
  ASSERT_TRUE(entry.ok()) << entry.error();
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
  EXPECT_EQ(std::move(*w).finish().error(), "boat0000.cols: 0 of 3 planned columns written");
  auto again = ColumnWriter::create(dir.path(), 0, "b", plan_columns(0, {}));
  EXPECT_EQ(again.error().rfind("create " + (dir.path() / "boat0000.cols").string() + ": ", 0), 0u);
}

// Two boats written and read back through the mapping.
struct WrittenStore {
  TempFolder dir;
  std::vector<BoatEntry> entries;
  WrittenStore() {
    auto a = ColumnWriter::create(dir.path(), 0, "alpha", plan_columns(3, {{"SOG", false}, {"Lat", true}}));
    EXPECT_TRUE(a->write_index(std::vector<double>{100, 101, 102}).ok());
    EXPECT_TRUE(a->begin_column("SOG").ok());
    EXPECT_TRUE(a->write_chunk(f32_bytes({5.5f})).ok());
    EXPECT_TRUE(a->write_missing(1, false).ok());
    EXPECT_TRUE(a->write_chunk(f32_bytes({6.25f})).ok());
    EXPECT_TRUE(a->end_column().ok());
    EXPECT_TRUE(a->begin_column("Lat").ok());
    EXPECT_TRUE(a->write_chunk(f64_bytes({59.123456789012345, 59.2, 59.3})).ok());
    EXPECT_TRUE(a->end_column().ok());
    entries.push_back(*std::move(*a).finish());
    auto b = ColumnWriter::create(dir.path(), 1, "empty", plan_columns(0, {}));
    EXPECT_TRUE(b->write_index({}).ok());
    entries.push_back(*std::move(*b).finish());
    EXPECT_TRUE(write_store_index(dir.path(), entries).ok());
  }
};

TEST(ColumnStore, WritesAndReadsWithoutCopying) {
  WrittenStore w;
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
  EXPECT_EQ(alpha->time_ms(2), 102000.0);
  EXPECT_EQ(alpha->time_span(), std::make_pair(100.0, 102.0));
  EXPECT_EQ(alpha->value("SOG", 0), 5.5);
  EXPECT_EQ(alpha->value("SOG", 1), std::nullopt);
  EXPECT_EQ(alpha->value("SOG", 3), std::nullopt);
  EXPECT_EQ(alpha->value("Lat", 0), 59.123456789012345);
  EXPECT_EQ(alpha->channel_names(), (std::vector<std::string>{"Lat", "SOG"}));
  // The slice points into the mapping.
  const uint8_t* mapped = (*store)->mapping(0).data();
  EXPECT_EQ(alpha->columns.at("SOG").slice().data(), mapped + 24);
  EXPECT_EQ(alpha->columns.at("SOG").form(), Column::Form::StoreF32);
  auto empty = (*store)->boat("empty");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->is_empty());
  EXPECT_EQ(empty->time_span(), std::nullopt);
  EXPECT_FALSE((*store)->boat("nope").has_value());
  // The store stays mapped while a boat view lives.
  auto held = std::move(*alpha);
  store = base::make_error("dropped");
  EXPECT_EQ(held.value("SOG", 2), 6.25);
}

TEST(ColumnStore, ChannelNamesInByteOrder) {
  BoatColumns boat(std::vector<double>{1});
  for (const char* name : {"SOG", "heel", "Heading", "BoatSpeed"}) boat.columns.emplace(name, Column::owned({1}));
  EXPECT_EQ(boat.channel_names(), (std::vector<std::string>{"BoatSpeed", "Heading", "SOG", "heel"}));
}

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
  };
  for (const auto& c : cases) {
    WrittenStore w;
    std::filesystem::remove(w.dir.path() / "store.json");
    std::ofstream(w.dir.path() / "store.json") << c.store_json;
    auto r = open_column_store(w.dir.path());
    std::string expected = c.message;
    if (auto at = expected.find("{d}"); at != std::string::npos) expected.replace(at, 3, w.dir.path().string());
    ASSERT_FALSE(r.ok()) << c.store_json;
    EXPECT_EQ(r.error(), expected);
  }
  TempFolder none;
  EXPECT_EQ(open_column_store(none.path()).error(),
            "read " + none.path().string() + "/store.json: No such file or directory");
}

TEST(ColumnCursor, SampleAndHoldTable) {
  std::vector<double> index{10, 11, 12, 13};
  std::vector<double> values{1, kNaN, kNaN, 4};
  struct Lookup {
    double t;
    std::optional<double> value;
  };
  const Lookup lookups[] = {{9.5, std::nullopt}, {10, 1}, {12.7, 1}, {13, 4}, {1000, 4}};
  for (const auto& l : lookups) {
    ColumnCursor c{ColumnSlice(ColumnType::Float64, values.data(), 4), ColumnSlice(ColumnType::Float64, index.data(), 4), 0};
    EXPECT_EQ(c.value_at(l.t), l.value) << l.t;
  }
  std::vector<double> dup_index{10, 10, 11};
  std::vector<double> dup_values{1, 2, 3};
  ColumnCursor dup{ColumnSlice(ColumnType::Float64, dup_values.data(), 3), ColumnSlice(ColumnType::Float64, dup_index.data(), 3), 0};
  EXPECT_EQ(dup.value_at(10), 2);
  EXPECT_EQ(dup.hint, 1u);
}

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
    ASSERT_EQ(cursor.hint, expected_row);
  }
}

TEST(BoatColumns, ValueAtTimeKeepsTheCallersHint) {
  BoatColumns boat(std::vector<double>{0, 1, 2, 3});
  boat.columns.emplace("X", Column::owned({5, 6, 7, 8}));
  size_t hint = 99;
  EXPECT_EQ(boat.value_at_time("X", 2.5, hint), 7);
  EXPECT_EQ(hint, 2u);
  size_t untouched = 42;
  EXPECT_EQ(boat.value_at_time("Y", 2.5, untouched), std::nullopt);
  EXPECT_EQ(untouched, 42u);
}

}  // namespace
}  // namespace datasource
