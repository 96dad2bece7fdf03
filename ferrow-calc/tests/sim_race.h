#pragma once
// A small simulated regatta for tests and benchmarks: boats of different speed sail a course of
// start line, windward mark, leeward gate and finish line, one race after another. Each boat
// sails the same path (apart from its start lane) at its own constant speed from the gun, with
// deliberate detours so every leg has a known side: east of the first leg, east of the second,
// east of the third.

#include "ferrow-calc/tests/fixtures.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace ferrow::testing {

// Metres east and north of (60, 25), on a local flat approximation.
inline Position enu(double east_m, double north_m) {
  constexpr double origin_lat = 60.0, origin_lon = 25.0;
  constexpr double deg = 180.0 / std::numbers::pi;
  return {origin_lat + north_m / EARTH_RADIUS_M * deg,
          origin_lon + east_m / (EARTH_RADIUS_M * std::cos(origin_lat / deg)) * deg};
}

struct SimOptions {
  std::vector<double> speeds_mps = {5.5, 5.0, 4.5, 4.0};  // boat i is named "B" + i
  double rate_hz = 1;
  double scale = 1;             // of the course's size
  int races = 1;
  double race_spacing_s = 3600;  // gun to gun
  double first_gun_ms = 1717243200000.0;
  double pre_start_s = 120;      // data before each gun
  double after_last_s = 600;     // data after the last race's slowest boat finished
  bool bow = false;              // also store "LatBow"/"LonBow", 4 m ahead along the track
};

struct SimPoint {
  double east, north;
};

struct SimRace {
  SimOptions options;
  std::vector<RaceEvent> events;
  std::vector<std::string> keys;
  std::vector<TableSource> boats;
  std::vector<SimPoint> path;                 // from the start lane (east of it per boat) to the stop
  std::vector<double> waypoint_distance;      // path distance at each waypoint

  double gun_ms(int race) const { return options.first_gun_ms + race * options.race_spacing_s * 1000; }
  // How far boat b has sailed along the path at t in race r (0 before the gun).
  double sailed(std::size_t b, int race, double t_ms) const {
    return std::max(0.0, (t_ms - gun_ms(race)) / 1000 * options.speeds_mps[b]);
  }
  double path_length() const { return waypoint_distance.back(); }
};

// A boat at the given points (metres east and north of the origin; NaN for no position) at the
// given times.
inline TableSource track(std::vector<double> times, const std::vector<SimPoint>& points) {
  std::vector<double> lat, lon;
  for (const SimPoint& p : points) {
    const Position at = enu(p.east, p.north);
    lat.push_back(std::isnan(p.east) ? NONE : at.lat);
    lon.push_back(std::isnan(p.east) ? NONE : at.lon);
  }
  TableSource boat(std::move(times));
  boat.add("Lat", std::move(lat)).add("Lon", std::move(lon));
  return boat;
}

inline CalcCourse sim_course(double scale) {
  auto at = [&](double e, double n) { return enu(e * scale, n * scale); };
  return {
      {at(-150, 0), at(150, 0), CalcElementKind::StartLine},
      {at(0, 1500), std::nullopt, CalcElementKind::Mark},
      {at(-40, 200), at(40, 200), CalcElementKind::Gate},
      {at(-100, 800), at(100, 800), CalcElementKind::FinishLine},
  };
}

inline SimRace simulate_race(const SimOptions& options) {
  SimRace sim;
  sim.options = options;
  const double s = options.scale;
  // Leg 1 north via the east; round the windward mark to the north of it; leg 2 south via the
  // east through the gate; leg 3 north via the east across the finish; then stop.
  sim.path = {{0, -100 * s},   {200 * s, 750 * s}, {30 * s, 1530 * s}, {-30 * s, 1530 * s},
              {200 * s, 850 * s}, {0, 220 * s},    {0, 180 * s},       {150 * s, 500 * s},
              {0, 780 * s},       {0, 900 * s}};
  sim.waypoint_distance = {0};
  for (std::size_t k = 1; k < sim.path.size(); ++k) {
    const double d = std::hypot(sim.path[k].east - sim.path[k - 1].east, sim.path[k].north - sim.path[k - 1].north);
    sim.waypoint_distance.push_back(sim.waypoint_distance.back() + d);
  }

  for (int r = 0; r < options.races; ++r) {
    sim.events.push_back(race_event(sim.gun_ms(r), sim.gun_ms(r) + (options.race_spacing_s - 400) * 1000, "Race",
                                    sim_course(s)));
  }
  const double slowest = *std::min_element(options.speeds_mps.begin(), options.speeds_mps.end());
  const double first = sim.gun_ms(0) - options.pre_start_s * 1000;
  const double last = sim.gun_ms(options.races - 1) + (sim.path_length() / slowest + options.after_last_s) * 1000;
  const double step = 1000.0 / options.rate_hz;
  const auto rows = static_cast<std::size_t>((last - first) / step) + 1;

  for (std::size_t b = 0; b < options.speeds_mps.size(); ++b) {
    sim.keys.push_back(fmt::format("B{}", b));
    const double lane = 12.0 * static_cast<double>(b);  // start lanes, east of the line's middle
    std::vector<double> lat(rows), lon(rows), cog(rows), sog(rows), lat_bow, lon_bow;
    TableSource boat(times_from(first, step, rows));
    for (std::size_t row = 0; row < rows; ++row) {
      const double t = boat.time_ms(row);
      // The race this row belongs to: the last gun no later than the row plus the pre-start.
      int race = static_cast<int>(std::floor((t - first) / (options.race_spacing_s * 1000)));
      race = std::clamp(race, 0, options.races - 1);
      const double d = sim.sailed(b, race, t);
      std::size_t k = 1;
      while (k + 1 < sim.path.size() && sim.waypoint_distance[k] < d) ++k;
      const SimPoint a = k == 1 ? SimPoint{lane, sim.path[0].north} : sim.path[k - 1];
      const SimPoint z = sim.path[k];
      const double along = std::clamp((d - sim.waypoint_distance[k - 1]) /
                                          (sim.waypoint_distance[k] - sim.waypoint_distance[k - 1]),
                                      0.0, 1.0);
      const double e = a.east + (z.east - a.east) * along, n = a.north + (z.north - a.north) * along;
      const bool moving = d > 0 && d < sim.path_length();
      const double course = std::fmod(std::atan2(z.east - a.east, z.north - a.north) * 180 / std::numbers::pi + 360, 360);
      const Position p = enu(e, n);
      lat[row] = p.lat;
      lon[row] = p.lon;
      cog[row] = moving ? course : 0;
      sog[row] = moving ? options.speeds_mps[b] : 0;
      if (options.bow) {
        const double rad = cog[row] * std::numbers::pi / 180;
        const Position bow = enu(e + 4 * std::sin(rad), n + 4 * std::cos(rad));
        lat_bow.push_back(bow.lat);
        lon_bow.push_back(bow.lon);
      }
    }
    boat.add("Lat", std::move(lat)).add("Lon", std::move(lon)).add("COG", cog).add("SOG", std::move(sog));
    boat.add("Heading", std::move(cog));
    if (options.bow) boat.add("LatBow", std::move(lat_bow)).add("LonBow", std::move(lon_bow));
    sim.boats.push_back(std::move(boat));
  }
  return sim;
}

// A context for boat `own` of the simulation, with the whole fleet.
inline TestContext sim_context(const SimRace& sim, std::optional<std::size_t> own) {
  TestContext context;
  context.events = sim.events;
  if (own) context.own_key = sim.keys[*own];
  for (std::size_t b = 0; b < sim.boats.size(); ++b) context.boats.push_back({sim.keys[b], &sim.boats[b]});
  context.several_boats = sim.boats.size() > 1;
  return context;
}

}  // namespace ferrow::testing
