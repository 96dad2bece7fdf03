/*
 * Builds map-test boats in two matching forms: add_map_boat appends a TestBoat with stored
 * channels to the caller's list and a MapBoat track to model.map.boats, so the caller must still
 * turn that list into model.analysis; race_course returns a MapCourse whose start-line normal and
 * first-leg bearing are fixed at 10 and 15.
 */
#pragma once
// A small presentation model for map tests: boats sailing north-east at 10 Hz with their wind,
// and races with a course and timeline legs.

#include <cmath>
#include <string>
#include <vector>

#include "present/presentation_model.h"
#include "present/tests/model_support.h"

namespace present::testing_support {

struct MapBoatFixture {
  std::string key;
  double start = 0;
  double seconds = 600;
  double twd = 200;          // constant unless `twd_of` is given
  double (*twd_of)(double t) = nullptr;
  double twa = -40;
  double tws = 12;
  double lat = 43.0;
  double lon = 5.0;
  bool with_wind = true;
  bool with_performance = false;
};

inline void add_map_boat(PresentationModel& model, std::vector<TestBoat>& boats, const MapBoatFixture& boat_data) {
  TestBoat boat;
  boat.key = boat_data.key;
  boat.name = boat_data.key;
  MapBoat track;
  track.key = boat_data.key;
  track.name = boat_data.key;
  // The track's index is the size of model.map.boats before the push, so it matches the slot the
  // track lands in.
  track.index = model.map.boats.size();
  std::vector<double> twd, twa, tws, perf;
  // Truncated toward zero and looped inclusively: 600 s gives 6001 samples, from start to start +
  // 600.
  const int rows = static_cast<int>(boat_data.seconds * 10);
  for (int i = 0; i <= rows; ++i) {
    const double t = boat_data.start + i / 10.0;
    boat.times.push_back(t);
    track.points.push_back({45.0, t, boat_data.lat + i * 1e-6, boat_data.lon + i * 1e-6});
    twd.push_back(boat_data.twd_of ? boat_data.twd_of(t) : boat_data.twd);
    twa.push_back(boat_data.twa);
    tws.push_back(boat_data.tws + std::sin(i / 50.0) * 3);
    perf.push_back(95 + std::sin(i / 30.0) * 5);
  }
  // Wind is assigned before performance is appended, so a boat without wind keeps only the
  // performance channel.
  if (boat_data.with_wind) boat.stored = {{"TWD", twd}, {"TWA", twa}, {"TWS", tws}};
  if (boat_data.with_performance) boat.stored.push_back({"VMGPercOfTarget", perf});
  boats.push_back(std::move(boat));
  model.map.boats.push_back(std::move(track));
}

inline MapCourse race_course(double window_start, double end, std::size_t race_index = 0) {
  MapCourse course;
  course.window_start = window_start;
  course.end = end;
  course.race_index = race_index;
  course.start_line_normal = 10;
  course.first_leg_bearing = 15;
  return course;
}

}  // namespace present::testing_support
