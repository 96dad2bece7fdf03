#include "ferrow-calc/geodesy.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace ferrow {
namespace {

constexpr double RAD = std::numbers::pi / 180.0;

// |actual - expected| within 1e-9 of the expected value's size (of 1 for values below 1).
void expect_close(double actual, double expected, const std::string& what) {
  EXPECT_NEAR(actual, expected, 1e-9 * std::max(1.0, std::abs(expected))) << what;
}

// Longitudes compared modulo 360.
void expect_same_longitude(double actual, double expected, const std::string& what) {
  double d = std::fmod(actual - expected, 360.0);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  EXPECT_NEAR(d, 0.0, 1e-9 * std::max(1.0, std::abs(expected))) << what;
}

// Runs GeodSolve on a sphere of the library's radius with the given lines of input and returns
// one line of numbers per input line; none when the tool cannot be run.
std::optional<std::vector<std::vector<double>>> geod_solve(bool inverse, const std::vector<std::string>& lines) {
  std::string input;
  for (const auto& line : lines) input += line + ";";
  std::vector<std::string> args = {"GeodSolve", "-e", fmt::format("{:.4f}", EARTH_RADIUS_M), "0", "-p", "10",
                                   "--input-string", input};
  if (inverse) args.insert(args.begin() + 1, "-i");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid;
  const int spawned = posix_spawnp(&pid, "GeodSolve", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(out[0]);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;

  std::vector<std::vector<double>> rows;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    std::istringstream fields(line);
    std::vector<double> row;
    for (double v; fields >> v;) row.push_back(v);
    rows.push_back(row);
  }
  if (rows.size() != lines.size()) return std::nullopt;
  return rows;
}

TEST(Geodesy, BearingsDistancesAndSides) {
  EXPECT_DOUBLE_EQ(initial_bearing({0, 0}, {0, 1}), 90.0);
  EXPECT_DOUBLE_EQ(initial_bearing({0, 0}, {1, 0}), 0.0);
  EXPECT_DOUBLE_EQ(initial_bearing({0, 0}, {0, -1}), 270.0);
  EXPECT_DOUBLE_EQ(initial_bearing({0, 0}, {-1, 0}), 180.0);
  // One degree of latitude on this sphere is R * pi / 180.
  EXPECT_NEAR(haversine_distance({10, 20}, {11, 20}), 111195.08, 0.01);
  expect_close(haversine_distance({10, 20}, {11, 20}), EARTH_RADIUS_M * RAD, "1 degree");
  EXPECT_EQ(haversine_distance({60, 25}, {60, 25}), 0.0);
  // Antipodes: the rounding guard keeps half the circumference instead of NaN.
  expect_close(haversine_distance({0, 0}, {0, 180}), EARTH_RADIUS_M * std::numbers::pi, "antipodes");
  expect_close(haversine_distance({45, 10}, {-45, -170}), EARTH_RADIUS_M * std::numbers::pi, "antipodes");

  // North of an eastward path is to its left.
  EXPECT_LT(cross_track_distance({0, 0}, {0, 1}, {0.01, 0.5}), 0.0);
  EXPECT_GT(cross_track_distance({0, 0}, {0, 1}, {-0.01, 0.5}), 0.0);
  EXPECT_NEAR(cross_track_distance({0, 0}, {0, 1}, {0, 0.5}), 0.0, 1e-6);
}

TEST(Geodesy, CrossTrackToLineTellsNearFromFar) {
  const Position a{60.0, 25.0};
  const Position b = destination_point(a, 90, 200);
  // 1500 m from both ends: not near, but the distance is still computed.
  const Position far = destination_point(great_circle_midpoint(a, b), 0, std::sqrt(1500.0 * 1500 - 100.0 * 100));
  const LineDistance d = cross_track_to_line(far, a, b);
  EXPECT_FALSE(d.near);
  EXPECT_NEAR(haversine_distance(far, a), 1500.0, 0.01);
  EXPECT_NEAR(d.distance, -std::sqrt(1500.0 * 1500 - 100.0 * 100), 0.01);

  const LineDistance close = cross_track_to_line(destination_point(a, 180, 999.0), a, b);
  EXPECT_TRUE(close.near);
  EXPECT_NEAR(close.distance, 999.0, 0.01);
  EXPECT_FALSE(cross_track_to_line(destination_point(a, 180, 1000.001), a, b).near);
}

// Point pairs spread over the sphere: short and long, across the equator, the antimeridian and
// near the poles.
const std::vector<std::pair<Position, Position>> PAIRS = {
    {{60.15, 24.95}, {60.16, 24.97}},  {{60.15, 24.95}, {60.15001, 24.95002}},
    {{-33.86, 151.2}, {-36.85, 174.76}}, {{51.5, -0.12}, {40.7, -74.0}},
    {{0.0, 179.5}, {0.5, -179.5}},       {{-10.0, 30.0}, {12.0, 35.0}},
    {{89.0, 0.0}, {88.0, 90.0}},         {{-70.0, -60.0}, {-72.0, 100.0}},
    {{45.0, 10.0}, {-44.0, -169.0}},     {{1e-6, 0.0}, {0.0, 1e-6}},
};

TEST(Geodesy, InverseProblemAgreesWithGeodSolveOnTheSameSphere) {
  std::vector<std::string> lines;
  for (const auto& [p1, p2] : PAIRS) lines.push_back(fmt::format("{:.20f} {:.20f} {:.20f} {:.20f}", p1.lat, p1.lon, p2.lat, p2.lon));
  const auto reference = geod_solve(true, lines);
  ASSERT_TRUE(reference) << "GeodSolve could not be run: install geographiclib-tools (scripts/install-deps)";
  for (std::size_t k = 0; k < PAIRS.size(); ++k) {
    const auto [p1, p2] = PAIRS[k];
    const auto& row = (*reference)[k];
    ASSERT_EQ(row.size(), 3u);
    const std::string what = lines[k];
    expect_close(haversine_distance(p1, p2), row[2], what);
    const double azimuth = std::fmod(row[0] + 360.0, 360.0);
    expect_close(initial_bearing(p1, p2), azimuth, what);
    EXPECT_GE(initial_bearing(p1, p2), 0.0);
    EXPECT_LT(initial_bearing(p1, p2), 360.0);
  }
}

TEST(Geodesy, DirectProblemAndMidpointAgreeWithGeodSolve) {
  struct Direct {
    Position from;
    double bearing, distance;
  };
  std::vector<Direct> cases = {{{60.15, 24.95}, 45, 1000},     {{60.15, 24.95}, 271.5, 100000},
                               {{-33.9, 151.2}, 120, 2.5e6},  {{0, 179.9}, 80, 50000},
                               {{80, 0}, 10, 1.2e6},          {{10, 10}, 0, 0},
                               {{-5, -40}, 200, 7e6}};
  // The midpoint of each pair is the point half way along the great circle from the first.
  for (const auto& [p1, p2] : PAIRS) cases.push_back({p1, initial_bearing(p1, p2), haversine_distance(p1, p2) / 2});
  std::vector<std::string> lines;
  for (const auto& c : cases) lines.push_back(fmt::format("{:.20f} {:.20f} {:.20f} {:.20f}", c.from.lat, c.from.lon, c.bearing, c.distance));
  const auto reference = geod_solve(false, lines);
  ASSERT_TRUE(reference) << "GeodSolve could not be run: install geographiclib-tools (scripts/install-deps)";
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const auto& row = (*reference)[k];
    ASSERT_EQ(row.size(), 3u);
    const Position p = destination_point(cases[k].from, cases[k].bearing, cases[k].distance);
    expect_close(p.lat, row[0], lines[k]);
    expect_same_longitude(p.lon, row[1], lines[k]);
    if (k >= cases.size() - PAIRS.size()) {
      const auto [p1, p2] = PAIRS[k - (cases.size() - PAIRS.size())];
      const Position mid = great_circle_midpoint(p1, p2);
      expect_close(mid.lat, row[0], "midpoint " + lines[k]);
      expect_same_longitude(mid.lon, row[1], "midpoint " + lines[k]);
    }
  }
}

TEST(Geodesy, CrossTrackDistanceMatchesClosedForms) {
  // From the equator: R times the latitude, negative to the north of an eastward path.
  for (double lat : {-30.0, -0.5, 0.001, 2.0, 45.0, 80.0}) {
    for (double lon : {0.3, 5.0, 120.0}) {
      expect_close(cross_track_distance({0, 0}, {0, 10}, {lat, lon}), -EARTH_RADIUS_M * lat * RAD,
                   fmt::format("equator {} {}", lat, lon));
    }
  }
  // From a meridian sailed northwards: R asin(cos(lat) sin(dlon)), positive to the east.
  for (double lat : {-60.0, 0.0, 35.0, 70.0}) {
    for (double dlon : {-20.0, -0.01, 0.02, 3.0, 90.0}) {
      const double expected = EARTH_RADIUS_M * std::asin(std::cos(lat * RAD) * std::sin(dlon * RAD));
      expect_close(cross_track_distance({-10, 24}, {20, 24}, {lat, 24 + dlon}), expected,
                   fmt::format("meridian {} {}", lat, dlon));
    }
  }
}

}  // namespace
}  // namespace ferrow
