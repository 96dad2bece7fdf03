#pragma once
// Small documents held in memory (inline logs, no files) for the analysis tests: boats that
// sail due north across a start line at (60 N, 25 E) towards a mark 1500 m up the course.

#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "datasource/document/document.h"
#include "datasource/loading/loaded_document.h"

namespace analysis_test {

inline constexpr double kGun = 1717243200.0;  // 2024-06-01T12:00:00Z
inline constexpr const char* kGunText = "2024-06-01T12:00:00Z";
inline constexpr double kMetresPerDegree = 6371008.7714 * std::numbers::pi / 180.0;

struct BoatFixture {
  std::string key;
  std::vector<double> times;
  std::map<std::string, std::vector<double>> channels;
  std::optional<std::string> name = "Boat";
  double boat_length = 0;
};

// A boat `start_north` metres from the start line at the gun, sailing north at `speed` m/s,
// one row a second from 60 s before the gun to 300 s after it.
inline BoatFixture sailing_boat(std::string key, double speed, double start_north = -30) {
  BoatFixture boat{std::move(key), {}, {}};
  for (double t = kGun - 60; t <= kGun + 300; t += 1) {
    const double north = start_north + speed * (t - kGun);
    boat.times.push_back(t);
    boat.channels["Lat"].push_back(60.0 + north / kMetresPerDegree);
    boat.channels["Lon"].push_back(25.0);
    boat.channels["COG"].push_back(0);
    boat.channels["SOG"].push_back(speed * 3600 / 1852);
    boat.channels["Heading"].push_back(0);
    boat.channels["Heel"].push_back(10);
  }
  return boat;
}

inline datasource::Coordinate north_of_line(double metres) { return {60.0 + metres / kMetresPerDegree, 25.0}; }

// A race starting at the gun over a start line and a windward mark.
inline datasource::Race windward_race(std::optional<std::string> start = kGunText) {
  datasource::Race race;
  race.name = "Race";
  race.start_time = std::move(start);
  race.end_time = "2024-06-01T13:00:00Z";
  race.race_type = "Race";
  datasource::Course course;
  course.elements.push_back({"StartLine", datasource::Coordinate{60.0, 24.99}, datasource::Coordinate{60.0, 25.01}});
  course.elements.push_back({"Mark", north_of_line(1500), std::nullopt});
  race.course = course;
  return race;
}

inline datasource::Boat to_boat(const BoatFixture& boat_fixture) {
  datasource::Boat boat;
  boat.key = boat_fixture.key;
  boat.name = boat_fixture.name;
  boat.boat_length = boat_fixture.boat_length;
  if (boat_fixture.times.empty()) return boat;
  datasource::LogFile log;
  log.index = boat_fixture.times;
  for (const auto& [name, _] : boat_fixture.channels) log.columns.push_back(name);
  std::vector<std::vector<std::optional<double>>> rows;
  for (size_t r = 0; r < boat_fixture.times.size(); ++r) {
    auto& row = rows.emplace_back();
    for (const auto& [name, values] : boat_fixture.channels) {
      row.push_back(std::isnan(values[r]) ? std::nullopt : std::optional<double>(values[r]));
    }
  }
  log.values = datasource::LogValues(rows);
  boat.log_files.push_back(std::move(log));
  return boat;
}

inline std::shared_ptr<datasource::LoadedDocument> make_document(const std::vector<BoatFixture>& boats,
                                                                 std::vector<datasource::Race> races = {},
                                                                 std::optional<std::string> main_boat_key = {}) {
  auto doc = std::make_shared<datasource::LoadedDocument>();
  for (const BoatFixture& boat : boats) doc->document.boats.push_back(to_boat(boat));
  doc->document.races = std::move(races);
  doc->document.main_boat_key = std::move(main_boat_key);
  doc->document.event_timezone = "Europe/Berlin";
  doc->channels = datasource::InlineLogs{};
  doc->path = "/nowhere/race.tvd2";
  doc->folder = "/nowhere";
  return doc;
}

}  // namespace analysis_test
