// The map panes' data of the sample race: every boat's track and both races' courses, with the
// tail around a playhead and a view fitted to the course.

#include <gtest/gtest.h>

#include <cmath>

#include "datasource/tests/loading/colstore_fixture.h"
#include "datasource/loading/loaded_document.h"
#include "present/map/map_data.h"
#include "present/map/projection.h"
#include "present/map/track_queries.h"
#include "tools/sample_race/race_simulation.h"
#include "tools/sample_race/sample_writer.h"

namespace {

class SampleRaceMap : public test_support::ColstoreTest {};

TEST_F(SampleRaceMap, TracksAndCoursesOfTheSampleRace) {
  const tools::SimRegatta r = tools::simulate_regatta();
  ASSERT_TRUE(tools::write_sample_tvd3(r, root_.path() / "race.tvd3").ok());
  auto doc = datasource::load_document(root_.path() / "race.tvd3");
  ASSERT_TRUE(doc.ok()) << doc.error();
  ASSERT_TRUE(std::holds_alternative<datasource::Stored>(doc->channels));
  const present::MapData data = present::build_map_data(*doc);

  ASSERT_EQ(data.boats.size(), r.boats.size());
  const auto& names = tools::sim_channel_names();
  const size_t lat_c = 0, lon_c = 1;
  ASSERT_EQ(names[lat_c], "Lat");
  ASSERT_EQ(names[lon_c], "Lon");
  for (size_t k = 0; k < r.boats.size(); ++k) {
    const auto& sim = r.boats[k];
    const present::MapBoat& boat = data.boats[k];
    EXPECT_EQ(boat.key, sim.key);
    EXPECT_EQ(boat.index, k);
    size_t fixes = 0;
    for (size_t row = 0; row < sim.times.size(); ++row) {
      const double lat = sim.channels[lat_c][row], lon = sim.channels[lon_c][row];
      fixes += std::isfinite(lat) && std::isfinite(lon) && !(lat == 0 && lon == 0);
    }
    EXPECT_EQ(boat.points.size(), fixes) << sim.key;
    EXPECT_TRUE(std::is_sorted(boat.points.begin(), boat.points.end(),
                               [](const auto& a, const auto& b) { return a.time < b.time; }));
  }

  ASSERT_EQ(data.courses.size(), r.guns.size());
  for (size_t k = 0; k < r.guns.size(); ++k) {
    const present::MapCourse& c = data.courses[k];
    EXPECT_EQ(c.gun(), r.guns[k]);
    EXPECT_EQ(c.zone_radius, 40);
    EXPECT_EQ(c.legs.size(), 3u);  // start, windward (offset with it), gate, finish
    EXPECT_EQ(c.lines.size(), 3u);
    EXPECT_EQ(present::race_at(data, r.guns[k]), &c);
    // The first leg points up the course: from the start to the windward mark.
    const auto bearing = present::race_map_bearing(c, 1);
    ASSERT_TRUE(bearing && c.first_leg_bearing);
    EXPECT_NEAR(*bearing, *c.first_leg_bearing, 5);
  }

  // A minute's tail around the first gun, and the course fitted into a pane.
  const present::TrackWindow w = present::track_window_at(data.boats[0], r.guns[0], 60, 60);
  EXPECT_GE(present::tail_points(w).size(), 100u);  // 1 Hz for two minutes
  present::MercatorBounds bounds(*data.courses[0].first_leg_bearing);
  const auto e = present::course_extent(data.courses[0], std::nullopt);
  bounds.include_box(e[0], e[1], e[2], e[3]);
  const present::MapView view = present::MapView::fit_bounds(bounds, {0, 0, 800, 600}, 0.1);
  for (const auto& mark : data.courses[0].marks) {
    const present::MapPoint p = view.project(mark.position.lat, mark.position.lon);
    EXPECT_GE(p.x, 80 - 1e-6);
    EXPECT_LE(p.x, 720 + 1e-6);
    EXPECT_GE(p.y, 60 - 1e-6);
    EXPECT_LE(p.y, 540 + 1e-6);
  }
}

}  // namespace
