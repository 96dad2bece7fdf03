#pragma once
// A small presentation model for map tests: boats sailing north-east at 10 Hz with their wind,
// and races with a course and timeline legs.

#include <cmath>
#include <string>
#include <vector>

#include "present/presentation_model.h"
#include "present/tests/model_support.h"

namespace present::testing_support {

struct MapBoatSpec {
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

inline void add_map_boat(PresentationModel& model, std::vector<TestBoat>& boats, const MapBoatSpec& spec) {
  TestBoat boat;
  boat.key = spec.key;
  boat.name = spec.key;
  MapBoat track;
  track.key = spec.key;
  track.name = spec.key;
  track.index = model.map.boats.size();
  std::vector<double> twd, twa, tws, perf;
  const int rows = static_cast<int>(spec.seconds * 10);
  for (int i = 0; i <= rows; ++i) {
    const double t = spec.start + i / 10.0;
    boat.times.push_back(t);
    track.points.push_back({45.0, t, spec.lat + i * 1e-6, spec.lon + i * 1e-6});
    twd.push_back(spec.twd_of ? spec.twd_of(t) : spec.twd);
    twa.push_back(spec.twa);
    tws.push_back(spec.tws + std::sin(i / 50.0) * 3);
    perf.push_back(95 + std::sin(i / 30.0) * 5);
  }
  if (spec.with_wind) boat.stored = {{"TWD", twd}, {"TWA", twa}, {"TWS", tws}};
  if (spec.with_performance) boat.stored.push_back({"VMGPercOfTarget", perf});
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
