// The sample race loads from both formats with what the generator wrote.

#include <gtest/gtest.h>

#include <cmath>

#include "datasource/colstore/instance.h"
#include "datasource/loading/channel_queries.h"
#include "datasource/loading/loaded_document.h"
#include "tools/sample_race/race_simulation.h"
#include "tools/sample_race/sample_writer.h"

namespace {

const tools::SimRegatta& regatta() {
  static const tools::SimRegatta r = tools::simulate_regatta();
  return r;
}

TEST(SampleRace, SimulationSailsTheCourse) {
  const auto& r = regatta();
  ASSERT_EQ(r.boats.size(), 3u);
  ASSERT_EQ(r.guns.size(), 2u);
  for (const auto& b : r.boats) {
    EXPECT_EQ(b.legs.size(), 20u) << b.key;
    ASSERT_EQ(b.races.size(), 2u);
    for (const auto& race : b.races) EXPECT_GT(race.end, race.start) << b.key;
    int tacks = 0, gybes = 0;
    for (const auto& e : b.events) (e.type == "Tack" ? tacks : gybes)++;
    EXPECT_GE(tacks, 8) << b.key;
    EXPECT_GE(gybes, 2) << b.key;
    std::cout << b.key << " tacks " << tacks << " gybes " << gybes << " rows " << b.times.size() << " race1 "
              << b.races[0].end - b.races[0].start << " race2 " << b.races[1].end - b.races[1].start << "\n";
  }
  // Faster boats finish first.
  EXPECT_LT(r.boats[0].races[0].end, r.boats[1].races[0].end);
  EXPECT_LT(r.boats[1].races[0].end, r.boats[2].races[0].end);
  // More than an hour, crossing 12:00 UTC (a 4-hour segment boundary).
  EXPECT_GT(r.last_time - r.first_time, 3600.0);
  EXPECT_LT(r.first_time, 1718452800.0);
  EXPECT_GT(r.last_time, 1718452800.0);
}

}  // namespace
