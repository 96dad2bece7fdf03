// The sample race loads from both formats with what the generator wrote.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "datasource/colstore/instance.h"
#include "datasource/loading/channel_queries.h"
#include "datasource/loading/loaded_document.h"
#include "tools/tests/sample_files.h"

namespace {

using test_support::regatta;

// Checks the simulated regatta itself, with no files written.
TEST(SampleRace, SimulationSailsTheCourse) {
  const auto& r = regatta();
  ASSERT_EQ(r.boats.size(), 3u);
  ASSERT_EQ(r.guns.size(), 2u);
  for (const auto& b : r.boats) {
    EXPECT_EQ(b.legs.size(), 20u) << b.key;
    ASSERT_EQ(b.races.size(), 2u);
    for (const auto& race : b.races) EXPECT_GT(race.end, race.start) << b.key;
    int tacks = 0, gybes = 0;
    // Any event whose type is not "Tack" is counted as a gybe.
    for (const auto& e : b.events) (e.type == "Tack" ? tacks : gybes)++;
    EXPECT_GE(tacks, 8) << b.key;
    EXPECT_GE(gybes, 2) << b.key;
    // Prints a summary for each boat: maneuver counts, row count and both race durations.
    std::cout << b.key << " tacks " << tacks << " gybes " << gybes << " rows " << b.times.size() << " race1 "
              << b.races[0].end - b.races[0].start << " race2 " << b.races[1].end - b.races[1].start << "\n";
  }
  // More than an hour, crossing 12:00 UTC (a 4-hour segment boundary).
  EXPECT_GT(r.last_time - r.first_time, 3600.0);
  // The first and last times lie on either side of this constant, so the data spans it.
  EXPECT_LT(r.first_time, 1718452800.0);
  EXPECT_GT(r.last_time, 1718452800.0);
}

}  // namespace

namespace {

// Both files of the sample, written once into a private folder, loaded with and without the
// column store.
class SampleDocuments : public test_support::SampleFilesTest {
 protected:
  // With store set, the environment variable is removed; otherwise it is set to "0", which the
  // check on Stored shows loads the channels into memory. The setting persists after the call, so
  // the last call's choice applies to any later load in the process.
  static datasource::LoadedDocument load(const char* name, bool store) {
    if (store) {
      ::unsetenv("ORVAN_TAVIO_COLSTORE");
    } else {
      ::setenv("ORVAN_TAVIO_COLSTORE", "0", 1);
    }
    auto doc = datasource::load_document(file(name));
    EXPECT_TRUE(doc.ok()) << doc.error();
    return std::move(*doc);
  }
};

// Copies a boat's time index into a plain vector so that it can be indexed and checked for order.
std::vector<double> index_of(const datasource::BoatColumns& b) {
  std::vector<double> out;
  for (double t : b.index()) out.push_back(t);
  return out;
}

// Each of the two formats is loaded both ways, giving four loads that must all match the
// simulation.
TEST_F(SampleDocuments, LoadWithWhatTheGeneratorWrote) {
  const auto& r = regatta();
  for (const char* name : {"race.tvd3", "race.tvd2"}) {
    for (bool store : {true, false}) {
      auto doc = load(name, store);
      SCOPED_TRACE(std::string(name) + (store ? " stored" : " in memory"));
      EXPECT_EQ(std::holds_alternative<datasource::Stored>(doc.channels), store);
      ASSERT_EQ(doc.document.boats.size(), 3u);
      EXPECT_EQ(doc.document.races.size(), 2u);
      EXPECT_EQ(*doc.document.event_timezone, "Europe/Berlin");
      EXPECT_EQ(doc.document.races[0].course->elements.size(), 5u);
      ASSERT_EQ(doc.document.media_groups.size(), 2u);
      EXPECT_EQ(doc.document.media_groups[0].assets.size(), 3u);
      EXPECT_EQ(doc.document.media_groups[1].assets.size(), 1u);
      EXPECT_EQ(doc.document.highlighted_time_ranges.size(), 1u);
      size_t comments = 0;
      for (const auto& b : doc.document.boats) {
        for (const auto& a : b.annotations) comments += a.type == "Comment";
      }
      EXPECT_EQ(comments, 10u);
      for (size_t k = 0; k < r.boats.size(); ++k) {
        const auto& sim = r.boats[k];
        auto data = datasource::boat_channel_data(doc, sim.key);
        ASSERT_TRUE(data.ok()) << data.error();
        auto times = index_of(*data);
        ASSERT_EQ(times.size(), sim.times.size());
        // Times are checked at every 997th row, and channel values at every 331st, which keeps the
        // test quick while still covering the whole length.
        for (size_t row = 0; row < times.size(); row += 997) ASSERT_NEAR(times[row], sim.times[row], 1e-6);
        EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
        EXPECT_EQ(data->channel_names().size(), tools::sim_channel_names().size());
        for (size_t c = 0; c < tools::sim_channel_names().size(); ++c) {
          const auto& name = tools::sim_channel_names()[c];
          auto slice = data->columns.at(name).slice();
          for (size_t row = 0; row < times.size(); row += 331) {
            double want = sim.channels[c][row];
            // A NaN gap must stay NaN; 64-bit channels must come back exactly; the others within
            // |want| × 1e-6 + 1e-6, e.g. 1.1e-5 when want is 10.
            if (std::isnan(want)) {
              ASSERT_TRUE(std::isnan(slice[row])) << name << " row " << row;
            } else if (tools::sim_channel_is_f64(name)) {
              ASSERT_DOUBLE_EQ(slice[row], want) << name;
            } else {
              ASSERT_NEAR(slice[row], want, std::fabs(want) * 1e-6 + 1e-6) << name;
            }
          }
        }
        auto info = datasource::boat_race_info(doc, sim.key);
        EXPECT_EQ(info.races.size(), 2u);
        EXPECT_EQ(info.legs.size(), sim.legs.size());
        EXPECT_EQ(info.events.size(), sim.events.size());
      }
    }
  }
}

// Loading the .tvd3 without the store keeps the archive resident in memory, which is what exposes
// its segment prefixes.
TEST_F(SampleDocuments, SegmentsCrossAWindowInBothUnits) {
  auto doc = load("race.tvd3", false);
  const auto& prefixes = std::get<datasource::ResidentArchive>(doc.channels).segment_prefixes;
  EXPECT_EQ(prefixes.size(), 6u);  // three boats, two 4-hour windows each
  EXPECT_EQ(prefixes[0].substr(0, 9), "data/DEN3");
  // The main boat's later window stores seconds, the others milliseconds.
  auto archive = std::get<datasource::ResidentArchive>(doc.channels).archive;
  auto index = datasource::read_zip_entry(*archive, "data/NOR7/2024-06-15/1200Z/full/_index.dat");
  ASSERT_TRUE(index.ok());
  double first;
  // The window's first time is read as an 8-byte double at offset 4 of its index file.
  std::memcpy(&first, index->data() + 4, 8);
  // A time in seconds (around 1.7e9) stays below 1e11, while the same time in milliseconds (around
  // 1.7e12) lies above it.
  EXPECT_LT(first, 1e11);
  auto other = datasource::read_zip_entry(*archive, "data/NOR7/2024-06-15/0800Z/full/_index.dat");
  std::memcpy(&first, other->data() + 4, 8);
  EXPECT_GT(first, 1e11);
}

}  // namespace
