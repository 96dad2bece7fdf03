// The course and fleet channels over a simulated race of four boats of different speed.

#include "ferrow-calc/calculator.h"
#include "ferrow-calc/fleet_memo.h"
#include "ferrow-calc/tests/sim_race.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

namespace ferrow {
namespace {

using testing::SimOptions;
using testing::SimRace;

const std::vector<std::string> COURSE_OUTPUTS = {"Leg", "VMC", "XTE", "LogAlongCourse", "Rank", "DistanceToLeader"};

// Every course output of every boat, evaluated with the whole fleet.
struct Evaluated {
  std::vector<std::map<std::string, std::vector<double>>> boats;
};

Evaluated evaluate(const SimRace& sim, FleetLogMemo* memo = nullptr) {
  Evaluated out;
  for (std::size_t b = 0; b < sim.boats.size(); ++b) {
    auto context = testing::sim_context(sim, b);
    context.memo = memo;
    const auto calculator = build_channel_calculator(sim.boats[b], context);
    auto& channels = out.boats.emplace_back();
    for (const auto& name : COURSE_OUTPUTS) {
      EXPECT_TRUE(calculator.has_output(name)) << name;
      channels[name] = calculator.values(name);
    }
  }
  return out;
}

// The boat's metres east and north of the simulation's origin.
std::pair<double, double> east_north(const LogDataSource& boat, std::size_t row) {
  constexpr double deg = 180.0 / std::numbers::pi;
  return {(*boat.value(row, "Lon") - 25.0) / deg * EARTH_RADIUS_M * std::cos(60.0 / deg),
          (*boat.value(row, "Lat") - 60.0) / deg * EARTH_RADIUS_M};
}

// How far from the nearest place where the boat passes a course element or turns sharply.
double distance_from_roundings(const SimRace& sim, double sailed) {
  double nearest = INFINITY;
  for (std::size_t k = 0; k < sim.path.size(); ++k) nearest = std::min(nearest, std::abs(sailed - sim.waypoint_distance[k]));
  return nearest;
}

// The path distances at which the boat crosses the start line, passes north of the windward
// mark, goes through the gate and crosses the finish line.
std::vector<double> passing_distances(const SimRace& sim) {
  const auto& d = sim.waypoint_distance;
  return {d[1] * 100 / 850, d[2] + 30 * sim.options.scale, d[5] + 20 * sim.options.scale, d[8] + 20 * sim.options.scale};
}

class SimulatedRace : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sim_ = new SimRace(testing::simulate_race(SimOptions{}));
    evaluated_ = new Evaluated(evaluate(*sim_));
  }
  static void TearDownTestSuite() {
    delete evaluated_;
    delete sim_;
  }
  static const SimRace& sim() { return *sim_; }
  static const std::vector<double>& channel(std::size_t b, const std::string& name) {
    return evaluated_->boats[b].at(name);
  }

  static SimRace* sim_;
  static Evaluated* evaluated_;
};
SimRace* SimulatedRace::sim_ = nullptr;
Evaluated* SimulatedRace::evaluated_ = nullptr;

TEST_F(SimulatedRace, LegsFollowTheCourseAsEachBoatSailsIt) {
  const auto passings = passing_distances(sim());
  for (std::size_t b = 0; b < sim().boats.size(); ++b) {
    const auto& leg = channel(b, "Leg");
    const auto& boat = sim().boats[b];
    for (std::size_t row = 0; row < boat.len(); ++row) {
      const double sailed = sim().sailed(b, 0, boat.time_ms(row));
      // The leg the boat is on by the generator's own account; rows within one sample of a
      // passing may go either way.
      const auto passed = std::count_if(passings.begin(), passings.end(), [&](double p) { return p <= sailed; });
      const double one_row = sim().options.speeds_mps[b] / sim().options.rate_hz;
      const bool near = std::any_of(passings.begin(), passings.end(), [&](double p) { return std::abs(p - sailed) <= one_row; });
      if (near) continue;
      if (passed == 0 || passed == 4) {
        EXPECT_TRUE(std::isnan(leg[row])) << "boat " << b << " row " << row;
      } else {
        EXPECT_EQ(leg[row], static_cast<double>(passed)) << "boat " << b << " row " << row;
      }
    }
    // Collapsed, the sequence is exactly: none, 1, 2, 3, none.
    std::vector<double> sequence;
    for (double v : leg) {
      const double token = std::isnan(v) ? 0 : v;
      if (sequence.empty() || sequence.back() != token) sequence.push_back(token);
    }
    EXPECT_EQ(sequence, (std::vector<double>{0, 1, 2, 3, 0})) << "boat " << b;
  }
}

TEST_F(SimulatedRace, NothingIsProducedOutsideTheRace) {
  for (std::size_t b = 0; b < sim().boats.size(); ++b) {
    const auto& leg = channel(b, "Leg");
    const auto finish = std::find_if(leg.rbegin(), leg.rend(), [](double v) { return !std::isnan(v); });
    ASSERT_NE(finish, leg.rend());
    const auto after = static_cast<std::size_t>(leg.rend() - finish);  // first row after the last leg row
    const auto start = static_cast<std::size_t>(std::find_if(leg.begin(), leg.end(), [](double v) { return !std::isnan(v); }) - leg.begin());
    EXPECT_GT(sim().boats[b].len() - after, 100u) << "data goes on well after the finish";
    for (const auto& name : COURSE_OUTPUTS) {
      const auto& values = channel(b, name);
      for (std::size_t row = 0; row < values.size(); ++row) {
        const bool racing = row >= start && row < after;
        EXPECT_EQ(std::isnan(values[row]), !racing) << name << " boat " << b << " row " << row;
      }
    }
  }
}

TEST_F(SimulatedRace, CrossTrackAndProgressMatchTheBoatsPlaceOnEachLeg) {
  std::map<double, std::size_t> checked;  // rows per leg
  for (std::size_t b = 0; b < sim().boats.size(); ++b) {
    const auto& boat = sim().boats[b];
    const auto& leg = channel(b, "Leg");
    const auto& xte = channel(b, "XTE");
    const auto& vmc = channel(b, "VMC");
    const auto& log = channel(b, "LogAlongCourse");
    for (std::size_t row = 0; row < boat.len(); ++row) {
      if (std::isnan(leg[row])) continue;
      const double sailed = sim().sailed(b, 0, boat.time_ms(row));
      if (distance_from_roundings(sim(), sailed) < 150) continue;
      const auto [east, north] = east_north(boat, row);
      // Legs 1 and 3 run north along the origin's meridian, leg 2 south along it; the boat sails
      // east of each, which is to the right of the northward legs and to the left of the other.
      const double side = leg[row] == 2 ? -1 : 1;
      EXPECT_GT(east, 5.0);
      EXPECT_GT(side * xte[row], 0.0) << "leg " << leg[row] << " boat " << b << " row " << row;
      // The distance from a meridian in closed form.
      const double lat = *boat.value(row, "Lat") * std::numbers::pi / 180;
      const double dlon = (*boat.value(row, "Lon") - 25.0) * std::numbers::pi / 180;
      EXPECT_NEAR(xte[row], side * EARTH_RADIUS_M * std::asin(std::cos(lat) * std::sin(dlon)), 1e-6) << "leg " << leg[row];
      EXPECT_GT(vmc[row], 0.0) << "leg " << leg[row] << " boat " << b << " row " << row;
      EXPECT_LE(vmc[row], sim().options.speeds_mps[b] + 1e-9);
      const double expected_log = leg[row] == 1 ? north : leg[row] == 2 ? 1500 + (1500 - north) : 2800 + (north - 200);
      EXPECT_NEAR(log[row], expected_log, 0.01) << "leg " << leg[row];
      ++checked[leg[row]];
    }
  }
  EXPECT_EQ(checked.size(), 3u);
  for (const auto& [leg, rows] : checked) EXPECT_GT(rows, 40u) << "leg " << leg;
}

TEST_F(SimulatedRace, RankAndDistanceToLeaderFollowTheBoatsSpeeds) {
  const auto& boats = sim().boats;
  const std::size_t rows = boats[0].len();
  std::size_t checked = 0;
  for (std::size_t row = 0; row < rows; ++row) {
    bool all_racing = true, clear = true;
    for (std::size_t b = 0; b < boats.size(); ++b) {
      all_racing = all_racing && !std::isnan(channel(b, "Leg")[row]);
      clear = clear && distance_from_roundings(sim(), sim().sailed(b, 0, boats[b].time_ms(row))) > 150;
    }
    for (std::size_t b = 0; b < boats.size(); ++b) {
      if (std::isnan(channel(b, "Rank")[row])) continue;
      // Against the other boats' progress at the same instant (all boats share their row times).
      const double own = channel(b, "LogAlongCourse")[row];
      double leader = -INFINITY;
      double rank = 1;
      for (std::size_t o = 0; o < boats.size(); ++o) {
        const double other = channel(o, "LogAlongCourse")[row];
        if (o == b || std::isnan(other)) continue;
        leader = std::max(leader, other);
        rank += other > own ? 1 : 0;
      }
      EXPECT_EQ(channel(b, "Rank")[row], rank) << "boat " << b << " row " << row;
      EXPECT_DOUBLE_EQ(channel(b, "DistanceToLeader")[row], own < leader ? leader - own : 0.0);
      if (all_racing && clear) {
        // Boats are listed fastest first and sail the same path: the known order.
        EXPECT_EQ(channel(b, "Rank")[row], static_cast<double>(b + 1)) << "boat " << b << " row " << row;
        EXPECT_EQ(channel(b, "DistanceToLeader")[row] == 0, b == 0) << "boat " << b << " row " << row;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 400u);
}

TEST(SimulatedRaces, EachRaceOfTheDayHasItsOwnLegs) {
  SimOptions options;
  options.races = 3;
  options.race_spacing_s = 1500;
  options.bow = true;
  const SimRace sim = testing::simulate_race(options);
  auto context = testing::sim_context(sim, 3);
  const auto calculator = build_channel_calculator(sim.boats[3], context);
  std::vector<double> sequence;
  for (double v : calculator.values("Leg")) {
    const double token = std::isnan(v) ? 0 : v;
    if (sequence.empty() || sequence.back() != token) sequence.push_back(token);
  }
  EXPECT_EQ(sequence, (std::vector<double>{0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0}));
  // The slowest boat is last in every race while the others are still racing.
  const auto rank = calculator.values("Rank");
  const auto leg = calculator.values("Leg");
  std::size_t checked = 0;
  for (std::size_t row = 0; row < rank.size(); ++row) {
    const double t = sim.boats[3].time_ms(row);
    const int race = static_cast<int>((t - sim.gun_ms(0) + 300000) / (options.race_spacing_s * 1000));
    if (leg[row] == 1 && sim.sailed(3, race, t) >= 300) {
      EXPECT_EQ(rank[row], 4.0) << row;
      ++checked;
    }
  }
  EXPECT_GT(checked, 3 * 200u);
  // With bow positions, the start channels exist too, and the bow is below the line before the gun.
  ASSERT_TRUE(calculator.has_output("BelowLineCalc"));
  const auto below = calculator.values("BelowLineCalc");
  const auto gun = calculator.values("TimeToGunCalc");
  for (std::size_t row = 0; row < below.size(); ++row) {
    if (gun[row] > 0 && gun[row] <= 60) {
      EXPECT_NEAR(below[row], 96.0, 0.01) << row;  // 100 m south, bow 4 m ahead
    }
  }
}

TEST(SimulatedRaces, SharingTheFleetsSeriesChangesNoValue) {
  const SimRace sim = testing::simulate_race(SimOptions{});
  FleetLogMemo memo;
  const Evaluated shared = evaluate(sim, &memo);
  const Evaluated own = evaluate(sim);
  for (std::size_t b = 0; b < sim.boats.size(); ++b) {
    for (const auto& name : COURSE_OUTPUTS) {
      const auto& x = shared.boats[b].at(name);
      const auto& y = own.boats[b].at(name);
      ASSERT_EQ(x.size(), y.size());
      for (std::size_t row = 0; row < x.size(); ++row) {
        EXPECT_TRUE(x[row] == y[row] || (std::isnan(x[row]) && std::isnan(y[row]))) << name << " " << row;
      }
    }
  }
}

}  // namespace
}  // namespace ferrow
