// The timeline of the sample race lists its races, legs, maneuvers, comments and media where
// the generator put them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "datasource/loading/channel_queries.h"
#include "datasource/loading/loaded_document.h"
#include "datasource/tests/temp_folder.h"
#include "present/media/media_plans.h"
#include "present/timeline/timeline_model.h"
#include "tools/sample_race/race_simulation.h"
#include "tools/sample_race/sample_media.h"
#include "tools/sample_race/sample_photo.h"
#include "tools/sample_race/sample_writer.h"

namespace {

using present::TimelineEventKind;

TEST(SampleRaceTimeline, ListsWhatTheGeneratorPut) {
  const tools::SimRegatta regatta = tools::simulate_regatta();
  test_support::TempFolder folder;
  ASSERT_TRUE(tools::write_sample_tvd3(regatta, folder.path() / "race.tvd3").ok());
  std::filesystem::create_directories(folder.path() / tools::kSampleMediaFolder);
  ASSERT_TRUE(tools::write_sample_photo(folder.path() / tools::kSampleMediaFolder / tools::kSamplePhotoName).ok());
  ::setenv("ORVAN_TAVIO_COLSTORE", "0", 1);  // the archive stays in memory; no store needed
  auto doc = datasource::load_document(folder.path() / "race.tvd3");
  ::unsetenv("ORVAN_TAVIO_COLSTORE");
  ASSERT_TRUE(doc.ok()) << doc.error();

  auto columns = datasource::main_boat_channel_data(*doc);
  ASSERT_TRUE(columns.ok()) << columns.error();
  auto span = columns->time_span();
  ASSERT_TRUE(span);
  present::MediaPlans plans = present::build_media_group_plans(doc->document, doc->folder, {});
  present::TimelineModel m = present::build_timeline_model(*doc, present::coverage_bands_of(plans.plans),
                                                           present::TimeSpan{span->first, span->second});

  ASSERT_EQ(m.races.size(), regatta.guns.size());
  for (std::size_t k = 0; k < m.races.size(); ++k) {
    EXPECT_EQ(m.races[k].name, "Race " + std::to_string(k + 1));
    EXPECT_NEAR(m.races[k].start, regatta.guns[k], 1e-3);
    EXPECT_GT(m.races[k].end, m.races[k].start);
  }
  EXPECT_EQ(m.snap_targets.size(), regatta.guns.size());

  const tools::SimBoat& main = regatta.boats[0];
  EXPECT_EQ(m.main_boat_label, main.name);
  ASSERT_EQ(m.legs.size(), main.legs.size());
  std::vector<tools::SimLeg> legs = main.legs;
  std::stable_sort(legs.begin(), legs.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
  for (std::size_t k = 0; k < legs.size(); ++k) {
    EXPECT_NEAR(m.legs[k].start, legs[k].time, 1e-3) << k;
    EXPECT_NEAR(m.legs[k].end - m.legs[k].start, legs[k].duration, 1e-3) << k;
  }
  std::vector<tools::SimEvent> events = main.events;
  std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
  ASSERT_EQ(m.maneuvers.size(), events.size());
  for (std::size_t k = 0; k < events.size(); ++k) {
    EXPECT_NEAR(m.maneuvers[k].time, events[k].time, 1e-3) << k;
    EXPECT_EQ(m.maneuvers[k].kind, events[k].type == "Tack" ? TimelineEventKind::Tack : TimelineEventKind::Gybe);
  }

  // Every boat's comments (the sails-up mark without text is none), sorted by time.
  ASSERT_EQ(m.comments.size(), 10u);
  EXPECT_TRUE(std::is_sorted(m.comments.begin(), m.comments.end(),
                             [](const auto& a, const auto& b) { return a.time < b.time; }));
  EXPECT_NEAR(m.comments.front().time, regatta.guns[0] - 240, 1e-3);

  // Only the photo is written beside this document, so both cameras' videos are missing: the
  // onboard camera's two files from 12:37:50 Berlin time, the photo at the first windward mark,
  // and the 360 camera's clip there.
  const tools::SampleMediaPlan media = tools::plan_sample_media(regatta);
  ASSERT_EQ(m.bands.size(), 2u);
  EXPECT_EQ(m.bands[0].key, "MediaGroup_onboard");
  ASSERT_EQ(m.bands[0].unresolved.size(), 2u);
  EXPECT_EQ(m.format_clock_hm(m.bands[0].unresolved[0].start), "12:37");
  EXPECT_EQ(m.bands[0].unresolved[0].start, media.onboard.start);
  ASSERT_EQ(m.bands[0].stills.size(), 1u);
  EXPECT_EQ(m.bands[0].stills[0], media.photo_time);
  EXPECT_EQ(m.bands[1].key, "MediaGroup_360");
  ASSERT_EQ(m.bands[1].unresolved.size(), 1u);
  EXPECT_EQ(m.bands[1].unresolved[0].start, media.sphere.start);
  // The playhead starts where the first media starts.
  EXPECT_EQ(m.initial_playhead(), media.onboard.start);

  EXPECT_EQ(m.zone_name(), "Europe/Berlin");
  EXPECT_LT(m.data_span.lo, span->first);
  EXPECT_GT(m.data_span.hi, span->second);
  EXPECT_GE(m.default_view.lo, m.data_span.lo);
  EXPECT_LE(m.default_view.hi, m.data_span.hi);
}

}  // namespace
