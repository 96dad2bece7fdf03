// Data segments built from a boat's channels: windows, member names, widths and race information.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "base/json/parse.h"
#include "base/json/writer.h"
#include "datasource/save/emit_segments.h"

namespace {

using datasource::BoatColumns;
using datasource::Column;
using datasource::EmittedMember;

// 2024-06-15 00:00:00 UTC.
constexpr double kDay = 1718409600.0;

BoatColumns boat(std::vector<double> times, std::vector<std::string> names) {
  BoatColumns b(times);
  for (size_t k = 0; k < names.size(); ++k) {
    std::vector<double> values;
    for (size_t r = 0; r < times.size(); ++r) values.push_back(static_cast<double>(k * 100 + r) + 0.1);
    b.columns.emplace(names[k], Column::owned(std::move(values)));
  }
  return b;
}

// A sink that keeps every member handed to it, in order.
datasource::MemberSink collect_into(std::vector<EmittedMember>& out) {
  return [&out](std::string_view name, std::span<const uint8_t> bytes) {
    out.push_back({std::string(name), {bytes.begin(), bytes.end()}});
    return base::Status{};
  };
}

std::vector<EmittedMember> emit(const BoatColumns& b, const base::json::JsonValue* race_info = nullptr) {
  std::vector<EmittedMember> members;
  auto status = datasource::emit_boat_segments("B1", b, race_info, 7, collect_into(members));
  EXPECT_TRUE(status.ok()) << status.error();
  return members;
}

std::vector<std::string> names_of(const std::vector<EmittedMember>& members) {
  std::vector<std::string> out;
  for (const auto& m : members) out.push_back(m.name);
  return out;
}

std::string text_of(const EmittedMember& m) { return std::string(m.bytes.begin(), m.bytes.end()); }

std::vector<double> f64_values(const EmittedMember& m) {
  EXPECT_EQ((m.bytes.size() - 4) % 8, 0u);
  std::vector<double> out((m.bytes.size() - 4) / 8);
  std::memcpy(out.data(), m.bytes.data() + 4, out.size() * 8);
  return out;
}

// Rows a file held nothing for (a column's missing pieces) are left out of a window's segment
// as they were left out of the file's, so a save writes no value per row for them; a channel that
// holds nothing anywhere stays in the first window. Values that are NaN in the data stay.
TEST(EmitSegments, WindowsLeaveOutChannelsTheirFileHeldNothingFor) {
  const std::vector<double> times{kDay + 60, kDay + 61, kDay + 4 * 3600, kDay + 4 * 3600 + 1, kDay + 8 * 3600};
  BoatColumns b(times);
  const uint64_t M = datasource::kMissingPiece;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Early: values in the first window only; Late: in the last only; Empty: nowhere; Nan: NaN
  // values stored in the middle window.
  b.columns.emplace("Early", Column::owned({1, 2}, {{0, 0}, {2, M}}, 5));
  b.columns.emplace("Late", Column::owned({5}, {{0, M}, {4, 0}}, 5));
  b.columns.emplace("Empty", Column::owned({}, {{0, M}}, 5));
  b.columns.emplace("Nan", Column::owned({nan, nan, nan, nan, 9}, {}, 5));
  const auto members = emit(b);
  EXPECT_EQ(names_of(members), (std::vector<std::string>{
                                   "data/B1/2024-06-15/0000Z/full/_index.dat",
                                   "data/B1/2024-06-15/0000Z/full/Early.dat",
                                   "data/B1/2024-06-15/0000Z/full/Empty.dat",
                                   "data/B1/2024-06-15/0000Z/full/Nan.dat",
                                   "data/B1/2024-06-15/0000Z/full/_metadata.json",
                                   "data/B1/2024-06-15/0400Z/full/_index.dat",
                                   "data/B1/2024-06-15/0400Z/full/Nan.dat",
                                   "data/B1/2024-06-15/0400Z/full/_metadata.json",
                                   "data/B1/2024-06-15/0800Z/full/_index.dat",
                                   "data/B1/2024-06-15/0800Z/full/Late.dat",
                                   "data/B1/2024-06-15/0800Z/full/Nan.dat",
                                   "data/B1/2024-06-15/0800Z/full/_metadata.json",
                               }));
  EXPECT_EQ(f64_values(members[1]), (std::vector<double>{1, 2}));
  EXPECT_TRUE(std::isnan(f64_values(members[2])[1]));
  EXPECT_EQ(f64_values(members[9]), (std::vector<double>{5}));
  const auto metadata = base::json::parse_json_value(text_of(members[7]));
  ASSERT_TRUE(metadata.ok());
  EXPECT_EQ(base::json::to_compact(*metadata->find("columns")), R"({"Nan":{"dtype":"float64"}})");
}

TEST(EmitSegments, WindowsSplitAtFourHourBoundaries) {
  const double before = kDay + 8 * 3600 - 0.001;  // 07:59:59.999
  auto members = emit(boat({before, kDay + 8 * 3600}, {"Heel"}));
  EXPECT_EQ(names_of(members), (std::vector<std::string>{
                                   "data/B1/2024-06-15/0400Z/full/_index.dat",
                                   "data/B1/2024-06-15/0400Z/full/Heel.dat",
                                   "data/B1/2024-06-15/0400Z/full/_metadata.json",
                                   "data/B1/2024-06-15/0800Z/full/_index.dat",
                                   "data/B1/2024-06-15/0800Z/full/Heel.dat",
                                   "data/B1/2024-06-15/0800Z/full/_metadata.json",
                               }));
  // Version 7, big-endian, then the time in milliseconds.
  EXPECT_EQ(std::vector<uint8_t>(members[0].bytes.begin(), members[0].bytes.begin() + 4),
            (std::vector<uint8_t>{0, 0, 0, 7}));
  EXPECT_EQ(f64_values(members[0]), (std::vector<double>{before * 1000}));

  auto midnight = emit(boat({kDay - 3600, kDay + 3600}, {"Heel"}));
  EXPECT_EQ(midnight[0].name, "data/B1/2024-06-14/2000Z/full/_index.dat");
  EXPECT_EQ(midnight[3].name, "data/B1/2024-06-15/0000Z/full/_index.dat");
}

TEST(EmitSegments, RowsWithoutTimeAreLeftOutAndOrderIsKept) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  auto members = emit(boat({kDay + 20, nan, kDay + 10, inf, kDay + 30}, {"Heel"}));
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(f64_values(members[0]), (std::vector<double>{(kDay + 20) * 1000, (kDay + 10) * 1000, (kDay + 30) * 1000}));
  EXPECT_EQ(f64_values(members[1]), (std::vector<double>{0.1, 2.1, 4.1}));
  EXPECT_EQ(text_of(members[2]), R"({"version":7,"length":3,"columns":{"Heel":{"dtype":"float64"}},"index":{"href":"_index.dat"}})");
  EXPECT_TRUE(emit(boat({}, {"Heel"})).empty());
  EXPECT_TRUE(emit(boat({nan}, {"Heel"})).empty());
}

TEST(EmitSegments, FileNamesAreCleanAndUnique) {
  auto members = emit(boat({kDay}, {"a.b", "ab", "_index", "%%", "##"}));
  const std::string p = "data/B1/2024-06-15/0000Z/full/";
  // Channels in name order: "##", "%%", "_index", "a.b", "ab".
  EXPECT_EQ(names_of(members), (std::vector<std::string>{p + "_index.dat", p + ".dat", p + "_1.dat", p + "_index_1.dat",
                                                         p + "ab.dat", p + "ab_1.dat", p + "_metadata.json"}));
  auto metadata = base::json::parse_json_value(text_of(members.back()));
  ASSERT_TRUE(metadata.ok());
  const auto& columns = metadata->find("columns")->as_object();
  const std::pair<const char*, const char*> hrefs[] = {
      {"##", ".dat"}, {"%%", "_1.dat"}, {"_index", "_index_1.dat"}, {"a.b", "ab.dat"}, {"ab", "ab_1.dat"}};
  for (const auto& [name, href] : hrefs) {
    ASSERT_NE(columns.find(name), nullptr) << name;
    const auto* h = columns.find(name)->find("href");
    ASSERT_NE(h, nullptr) << name;
    EXPECT_EQ(h->as_string(), href) << name;
  }
  // A name that is its own file name needs no "href".
  auto plain = emit(boat({kDay}, {"Heel"}));
  EXPECT_EQ(text_of(plain.back()).find("href\":\"Heel"), std::string::npos);
}

TEST(EmitSegments, RaceInformationPerWindow) {
  auto info = base::json::parse_json_value(
      R"({"marks":[{"name":"M1"}],"events":[{"time":"2024-06-15T08:00:00Z","type":"Tack"},)"
      R"({"type":"Note"}],"extra":1})");
  ASSERT_TRUE(info.ok());
  auto members = emit(boat({kDay + 5 * 3600, kDay + 9 * 3600}, {"Heel"}), &*info);
  ASSERT_EQ(members.size(), 8u);
  EXPECT_EQ(members[3].name, "data/B1/2024-06-15/0400Z/full/_raceinfo.json");
  // The event at 08:00 belongs to both windows, one without a time to the first only; marks
  // and other members go everywhere.
  EXPECT_EQ(text_of(members[3]),
            R"({"marks":[{"name":"M1"}],"events":[{"time":"2024-06-15T08:00:00Z","type":"Tack"},)"
            R"({"type":"Note"}],"extra":1})");
  EXPECT_EQ(text_of(members[7]),
            R"({"marks":[{"name":"M1"}],"events":[{"time":"2024-06-15T08:00:00Z","type":"Tack"}],"extra":1})");
}

TEST(EmitSegments, KeysThatCannotNameAFolderAreRefused) {
  std::vector<EmittedMember> members;
  auto status = datasource::emit_boat_segments("../x", boat({kDay}, {"Heel"}), nullptr, 1, collect_into(members));
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().find("cannot name a data segment"), std::string::npos);
  EXPECT_TRUE(members.empty());
}

TEST(EmitSegments, JsonStringLiteral) {
  EXPECT_EQ(datasource::json_string_literal("a\"b\\c\n"), R"("a\"b\\c\n")");
  EXPECT_EQ(datasource::json_string_literal(""), R"("")");
}

TEST(EmitSegments, SourcesWithoutAStore) {
  datasource::LoadedDocument doc;
  doc.channels = datasource::InlineLogs{};
  datasource::Boat b;
  b.key = "B1";
  b.log_files.emplace_back();
  doc.document.boats.push_back(b);
  std::vector<EmittedMember> members;
  ASSERT_TRUE(datasource::emit_segments_from_store(doc, collect_into(members)).ok());
  EXPECT_TRUE(members.empty());
  doc.document.boats[0].log_files[0].index = {kDay};
  auto refused = datasource::emit_segments_from_store(doc, collect_into(members));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "no extracted column store to emit segments from");
  EXPECT_EQ(datasource::check_segments_emittable(doc).error(), refused.error());
  doc.channels = datasource::ResidentArchive{};
  EXPECT_FALSE(datasource::emit_segments_from_store(doc, collect_into(members)).ok());
  EXPECT_TRUE(members.empty());
}

}  // namespace
