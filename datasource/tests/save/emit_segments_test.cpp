// Data segments built from a boat's channels: windows, member names, widths and race information,
// and that race information kept whole through saves that make the segments afresh.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/json/parse.h"
#include "base/json/writer.h"
#include "datasource/loading/channel_queries.h"
#include "datasource/save/emit_segments.h"
#include "datasource/save/save_document.h"
#include "datasource/tests/loading/colstore_fixture.h"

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

// What the report of a boat shows of its race information: how many events (maneuvers among
// them), legs and races it has, and each element of those lists, sorted.
struct SeenRaceInfo {
  size_t events = 0, maneuvers = 0, legs = 0, races = 0;
  std::vector<std::string> elements;
};

SeenRaceInfo seen_race_info(const datasource::LoadedDocument& doc, const std::string& key) {
  SeenRaceInfo out;
  const datasource::RaceInfo info = datasource::boat_race_info(doc, key);
  out.events = info.events.size();
  out.maneuvers = std::count_if(info.events.begin(), info.events.end(), [](const datasource::RiEvent& e) {
    return e.event_type == "Tack" || e.event_type == "Gybe";
  });
  out.legs = info.legs.size();
  out.races = info.races.size();
  if (auto it = doc.race_info_values.find(key); it != doc.race_info_values.end()) {
    for (const char* list : {"events", "legs", "races"}) {
      for (const auto& element : it->second.find(list)->as_array()) {
        out.elements.push_back(fmt::format("{} {}", list, base::json::to_compact(element)));
      }
    }
  }
  std::sort(out.elements.begin(), out.elements.end());
  return out;
}

void expect_same(const SeenRaceInfo& saved, const SeenRaceInfo& before) {
  EXPECT_EQ(saved.events, before.events);
  EXPECT_EQ(saved.maneuvers, before.maneuvers);
  EXPECT_EQ(saved.legs, before.legs);
  EXPECT_EQ(saved.races, before.races);
  EXPECT_EQ(saved.elements, before.elements);
}

class SavedRaceInformation : public test_support::ColstoreTest {
 protected:
  datasource::LoadedDocument load(const std::filesystem::path& path) {
    auto doc = datasource::load_document(path);
    EXPECT_TRUE(doc.ok()) << doc.error();
    return doc.ok() ? std::move(*doc) : datasource::LoadedDocument{};
  }
  void save(datasource::LoadedDocument& doc, const std::filesystem::path& target) {
    datasource::SaveContext context;
    context.now = kDay;
    const base::Status status = datasource::save_document_tvd3(doc, target, context);
    EXPECT_TRUE(status.ok()) << status.error();
  }
};

// An old-format document whose boat has race information outside its data windows, converted
// to a .tvd3 and that saved once more with its segments made afresh: each save keeps every
// event, leg and race, once. The data lie at 16:30 and 17:00 on 15 June and at 04:30 on the
// 16th (UTC): segments for the windows 16:00-20:00 and 04:00-08:00, nothing from 20:00 to 04:00.
TEST_F(SavedRaceInformation, ElementsOutsideTheDataWindowsSurviveEverySave) {
  constexpr const char* body = R"({{"mainBoatKey":"A","boats":[{{"key":"A","name":"Aurora","logFiles":[{{"key":"l1",
      "columns":["BSP"],"index":[1718469000,1718470800,1718512200],"values":[[5],[6],[7]],"raceInfo":{}}}]}}]}})";
  struct Case {
    const char* name;
    const char* race_info;
    size_t events, legs, races;
  };
  const Case cases[] = {
      {"events before the data",
       R"({"events":[{"time":"2024-06-15T07:30:00Z","eventType":"Tack"},
                     {"time":"2024-06-15T16:45:00Z","eventType":"Gybe"}]})",
       2, 0, 0},
      // 23:00 is nearer the first window, 02:00 the second, midnight as near to both.
      {"events between the windows",
       R"({"events":[{"time":"2024-06-15T23:00:00Z","eventType":"Tack"},
                     {"time":"2024-06-16T02:00:00Z","eventType":"Gybe"},
                     {"time":"2024-06-16T00:00:00Z","eventType":"Tack"}],
           "legs":[{"time":"2024-06-15T21:00:00Z","eventType":"Upwind","duration":1800}]})",
       3, 1, 0},
      {"events after the data",
       R"({"events":[{"time":"2024-06-16T20:00:00Z","eventType":"Gybe"}],
           "legs":[{"time":"2024-06-16T09:00:00Z","eventType":"Downwind","duration":600}]})",
       1, 1, 0},
      {"a 12 h race ending before the data",
       R"({"races":[{"time":"2024-06-15T03:00:00Z","raceType":"WindwardLeeward","raceDuration":43200,
                     "duration":43200}]})",
       0, 0, 1},
      {"a 12 h race over both windows", R"({"races":[{"time":"2024-06-15T18:00:00Z","duration":43200}]})", 0, 0, 1},
      {"elements without a time",
       R"({"events":[{"eventType":"Tack"}],"legs":[{"eventType":"Reach"}],"races":[{"raceType":"Fleet"}]})", 1, 1, 1},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path old_format =
        root_.write(fmt::format("row{}/race.tvd2", row++), fmt::format(body, c.race_info));
    const std::filesystem::path dir = old_format.parent_path();
    datasource::LoadedDocument doc = load(old_format);
    const SeenRaceInfo before = seen_race_info(doc, "A");
    EXPECT_EQ(before.events, c.events);
    EXPECT_EQ(before.legs, c.legs);
    EXPECT_EQ(before.races, c.races);
    EXPECT_EQ(before.elements.size(), c.events + c.legs + c.races);

    save(doc, dir / "race.tvd3");
    datasource::LoadedDocument converted = load(dir / "race.tvd3");
    expect_same(seen_race_info(converted, "A"), before);

    // As the loader leaves a .tvd3 whose archive it could not copy: the save makes the
    // segments afresh from the column store.
    converted.save_materials = datasource::Reemit{};
    save(converted, dir / "again.tvd3");
    expect_same(seen_race_info(load(dir / "again.tvd3"), "A"), before);
  }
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
