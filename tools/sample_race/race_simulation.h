#pragma once
// A simulated regatta: three boats sail two races on one course (start line, windward mark,
// offset mark, leeward gate, finish line) in a shifting wind, logging the channels sailors log
// once per second, with their tacks, gybes, legs and races. Every boat waits below the line
// and crosses it within seconds of each gun; the crews differ in speed on each point of sail,
// in where they start and in how far they sail to the sides, so the order changes.

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct LatLon {
  double lat = 0;
  double lon = 0;
};

struct SimCourse {
  LatLon start_pin, start_boat;  // start line ends
  LatLon windward, offset;
  LatLon gate_left, gate_right;
  LatLon finish_pin, finish_boat;  // finish line ends (at the windward end)
};

struct SimEvent {
  double time = 0;  // seconds since 1970
  std::string type;  // "Tack", "Gybe"
};

struct SimLeg {
  double time = 0;
  double duration = 0;
  std::string type;  // "Upwind", "Reach", "Downwind"
};

struct SimRace {
  double start = 0;
  double end = 0;  // when the first boat finished... per boat: its own finish
};

// The logged channels, in this order; Lat and Lon are kept as 64-bit values.
const std::vector<std::string>& sim_channel_names();
bool sim_channel_is_f64(const std::string& name);

struct SimBoat {
  std::string key, name, short_name, colour;
  std::vector<double> times;                  // seconds since 1970, 1 Hz
  std::vector<std::vector<double>> channels;  // one vector per sim_channel_names(), NaN = missing
  std::vector<SimEvent> events;
  std::vector<SimLeg> legs;
  std::vector<SimRace> races;  // this boat's start and finish of each race
};

struct SimRegatta {
  SimCourse course;
  std::vector<double> guns;  // start times of the races
  std::vector<SimBoat> boats;
  double first_time = 0, last_time = 0;
};

// Deterministic for a seed. The data starts at 2024-06-15 10:30 UTC and runs past 12:00 UTC,
// so it crosses a 4-hour segment boundary.
SimRegatta simulate_regatta(uint32_t seed = 7);

}  // namespace tools
