#include "tools/sample_race/race_simulation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>

namespace tools {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kKnot = 0.514444;  // metres per second
constexpr double kLat0 = 54.45, kLon0 = 10.25;
constexpr double kMetresPerDegLat = 111320.0;
constexpr double kMeanWindFrom = 240.0;
constexpr double kUpwindTwa = 42.0, kDownwindTwa = 150.0;
constexpr double kDataStart = 1718447400.0;  // 2024-06-15 10:30:00 UTC

double rad(double deg) { return deg * kPi / 180.0; }
double deg(double r) { return r * 180.0 / kPi; }
double wrap360(double a) {
  a = std::fmod(a, 360.0);
  return a < 0 ? a + 360.0 : a;
}
double wrap180(double a) {
  a = wrap360(a + 180.0) - 180.0;
  return a;
}

struct Vec {
  double x = 0, y = 0;  // metres east, north
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k}; }
double length(Vec v) { return std::hypot(v.x, v.y); }
// Unit vector towards a compass bearing.
Vec towards(double bearing) { return {std::sin(rad(bearing)), std::cos(rad(bearing))}; }
double bearing_of(Vec v) { return wrap360(deg(std::atan2(v.x, v.y))); }

LatLon to_latlon(Vec v) {
  return {kLat0 + v.y / kMetresPerDegLat, kLon0 + v.x / (kMetresPerDegLat * std::cos(rad(kLat0)))};
}

struct Wind {
  double from = 0, speed_kn = 0;
};

Wind wind_at(double t) {
  double s = t - kDataStart;
  double from = kMeanWindFrom + 7.0 * std::sin(2 * kPi * s / 420.0) + 4.0 * std::sin(2 * kPi * s / 2900.0) +
                3.0 * s / 3600.0;
  double speed = 12.0 + 2.0 * std::sin(2 * kPi * s / 1300.0) + 0.8 * std::sin(2 * kPi * s / 97.0);
  return {wrap360(from), speed};
}

// Boat speed in knots for a true wind angle (degrees, 0..180) and speed.
double polar_speed(double twa, double tws) {
  twa = std::fabs(twa);
  double base = 0;
  if (twa < 30) {
    base = 2.0 * twa / 30.0;
  } else if (twa < 45) {
    base = 2.0 + 4.6 * (twa - 30) / 15.0;
  } else if (twa < 100) {
    base = 6.6 + 1.2 * std::sin(rad((twa - 45) / 55.0 * 90.0));
  } else {
    base = 7.8 - 1.3 * (twa - 100) / 80.0;
  }
  return base * std::min(1.15, 0.55 + tws / 26.0);
}

// Course points, metres around the centre of the start line.
struct Marks {
  Vec pin, committee, windward, offset, gate_l, gate_r, finish_pin, finish_boat;
};

Marks make_marks() {
  Marks m;
  Vec up = towards(kMeanWindFrom);
  Vec right = towards(kMeanWindFrom + 90);
  double leg = 1500.0;
  m.pin = right * -130.0;
  m.committee = right * 130.0;
  m.windward = up * leg;
  m.offset = up * leg + right * -120.0;
  m.gate_l = up * 60.0 + right * -45.0;
  m.gate_r = up * 60.0 + right * 45.0;
  m.finish_pin = up * (leg - 60.0) + right * -60.0;
  m.finish_boat = up * (leg - 60.0) + right * 60.0;
  return m;
}

enum class LegKind { Upwind, Reach, Downwind };

struct Leg {
  LegKind kind;
  int target;  // 0 windward, 1 offset, 2 gate, 3 finish
};

const std::vector<Leg>& race_legs() {
  static const std::vector<Leg> legs = {
      {LegKind::Upwind, 0}, {LegKind::Reach, 1}, {LegKind::Downwind, 2}, {LegKind::Upwind, 0},
      {LegKind::Reach, 1},  {LegKind::Downwind, 2}, {LegKind::Upwind, 0}, {LegKind::Reach, 1},
      {LegKind::Downwind, 2}, {LegKind::Upwind, 3},
  };
  return legs;
}

const char* leg_name(LegKind k) {
  switch (k) {
    case LegKind::Upwind: return "Upwind";
    case LegKind::Reach: return "Reach";
    default: return "Downwind";
  }
}

struct BoatState {
  Vec pos;
  double heading = 0;
  double speed = 0;  // m/s
  int side = 1;      // +1: wind on starboard, -1: port
  double maneuver_until = 0;
  double turn_from = 0, turn_to = 0, turn_start = 0;
  bool racing = false, finished = false;
  size_t leg = 0;
  double leg_start = 0;
};

class Simulator {
 public:
  Simulator(SimRegatta& out, uint32_t seed) : out_(out), rng_(seed), marks_(make_marks()) {}

  void run() {
    static const struct {
      const char *key, *name, *short_name, *colour;
      double factor;
    } crews[] = {{"NOR7", "Fjord Runner", "NOR", "#1F77B4", 1.0},
                 {"GER12", "Kiel Spirit", "GER", "#D62728", 0.965},
                 {"DEN3", "Baltic Wind", "DEN", "#2CA02C", 0.93}};
    for (const auto& c : crews) {
      SimBoat b;
      b.key = c.key;
      b.name = c.name;
      b.short_name = c.short_name;
      b.colour = c.colour;
      b.speed_factor = c.factor;
      b.channels.assign(sim_channel_names().size(), {});
      out_.boats.push_back(std::move(b));
    }
    states_.resize(out_.boats.size());
    for (size_t k = 0; k < states_.size(); ++k) {
      states_[k].pos = marks_.pin * 0.2 + towards(kMeanWindFrom + 180) * (150.0 + 60.0 * k);
      states_[k].heading = wrap360(kMeanWindFrom + 90);
    }
    double gun = kDataStart + 600.0;
    out_.guns.push_back(gun);
    double t = kDataStart;
    for (int race = 0; race < 2; ++race) {
      for (size_t k = 0; k < states_.size(); ++k) start_race(k, gun);
      t = sail_until_all_finished(t, gun);
      if (race == 0) {
        gun = t + 900.0;  // the next start after a break
        out_.guns.push_back(gun);
        t = sail_to_start_area(t, gun);
      }
    }
    // A few minutes after the last finish.
    t = sail_between(t, t + 180.0);
    out_.first_time = kDataStart;
    out_.last_time = t - 1.0;
    add_instrument_dropout();
  }

 private:
  void start_race(size_t k, double gun) {
    BoatState& s = states_[k];
    s.racing = false;
    s.finished = false;
    s.leg = 0;
    s.leg_start = gun;
    out_.boats[k].races.push_back(SimRace{gun, 0});
  }

  Vec target_point(size_t k) const {
    const BoatState& s = states_[k];
    switch (race_legs()[s.leg].target) {
      case 0: return marks_.windward;
      case 1: return marks_.offset;
      case 2: return length(s.pos - marks_.gate_l) < length(s.pos - marks_.gate_r) ? marks_.gate_l : marks_.gate_r;
      default: return (marks_.finish_pin + marks_.finish_boat) * 0.5;
    }
  }

  // Chooses the heading for the leg's target; tacks or gybes on the layline or at the edge of
  // the course corridor.
  double steer(size_t k, double t, const Wind& w) {
    BoatState& s = states_[k];
    Vec to = target_point(k) - s.pos;
    double bearing = bearing_of(to);
    double rel = wrap180(bearing - w.from);  // bearing relative to the wind direction
    double corridor = 260.0;
    // Cross-track distance from the line between the previous mark and the target.
    Vec axis = towards(kMeanWindFrom);
    double cross = s.pos.x * axis.y - s.pos.y * axis.x;
    if (std::fabs(rel) < kUpwindTwa + 2) {
      double heading = wrap360(w.from - s.side * kUpwindTwa);
      // The mark can be fetched on the other tack: tack.
      bool past_layline = (s.side > 0 && rel > kUpwindTwa - 4) || (s.side < 0 && rel < -kUpwindTwa + 4);
      bool at_edge = (cross * s.side < -corridor);
      if (past_layline || at_edge) maneuver(k, t, "Tack", wrap360(w.from + s.side * kUpwindTwa));
      return heading;
    }
    if (std::fabs(rel) > kDownwindTwa - 2) {
      double heading = wrap360(w.from + 180.0 + s.side * (180.0 - kDownwindTwa));
      bool past_layline = (s.side > 0 && rel > 0 && rel < kDownwindTwa + 4) ||
                          (s.side < 0 && rel < 0 && rel > -kDownwindTwa - 4);
      bool at_edge = (cross * s.side < -corridor);
      if (past_layline || at_edge) maneuver(k, t, "Gybe", wrap360(w.from + 180.0 - s.side * (180.0 - kDownwindTwa)));
      return heading;
    }
    s.side = rel > 0 ? -1 : 1;
    return bearing;
  }

  void maneuver(size_t k, double t, const char* type, double new_heading) {
    BoatState& s = states_[k];
    if (t < s.maneuver_until + 20.0) return;  // settle before the next one
    s.side = -s.side;
    s.maneuver_until = t + 7.0;
    s.turn_from = s.heading;
    s.turn_to = new_heading;
    s.turn_start = t;
    out_.boats[k].events.push_back(SimEvent{t, type});
  }

  void step(size_t k, double t) {
    BoatState& s = states_[k];
    SimBoat& boat = out_.boats[k];
    Wind w = wind_at(t);
    double wanted;
    if (s.racing) {
      wanted = steer(k, t, w);
    } else if (!s.finished && t < s.leg_start) {
      // Before the gun: reach back and forth below the line.
      double phase = std::fmod(s.leg_start - t, 240.0);
      wanted = wrap360(w.from + (phase < 120 ? 95.0 : -95.0));
    } else {
      wanted = wrap360(w.from + 150.0);  // finished: easy reach home
    }
    if (t < s.maneuver_until) {
      double f = std::min(1.0, (t - s.turn_start) / 6.0);
      s.heading = wrap360(s.turn_from + wrap180(s.turn_to - s.turn_from) * f);
    } else {
      double d = wrap180(wanted - s.heading);
      s.heading = wrap360(s.heading + std::clamp(d, -8.0, 8.0));
    }
    double twa = wrap180(w.from - s.heading);
    double target_kn = polar_speed(twa, w.speed_kn) * boat.speed_factor;
    double factor = t < s.maneuver_until ? 0.65 : 1.0;
    double speed_kn = s.speed / kKnot + (target_kn * factor - s.speed / kKnot) * 0.25;
    speed_kn += std::normal_distribution<double>(0, 0.05)(rng_);
    if (!s.racing && s.finished) speed_kn = std::min(speed_kn, 4.0);
    s.speed = std::max(0.0, speed_kn) * kKnot;
    double leeway = t < s.maneuver_until ? 0 : 2.5 * (twa > 0 ? 1 : -1) * (std::fabs(twa) < 60 ? 1 : 0.3);
    double cog = wrap360(s.heading - leeway);
    Vec current{0.05, -0.08};
    Vec ground = towards(cog) * s.speed + current;
    s.pos = s.pos + ground;

    // Apparent wind from the true wind and the boat's motion through the water.
    Vec wind_to = towards(w.from + 180.0) * (w.speed_kn * kKnot);
    Vec apparent = wind_to - towards(s.heading) * s.speed;
    double aws = length(apparent) / kKnot;
    double awa = wrap180(bearing_of(apparent * -1.0) - s.heading);
    double heel = std::fabs(twa) < 100 ? std::min(28.0, 1.6 * w.speed_kn * std::cos(rad(std::fabs(twa) - 40.0)))
                                       : 4.0;
    heel *= (twa > 0 ? -1 : 1);
    LatLon ll = to_latlon(s.pos);
    // Angles are positive with the wind on starboard.
    double values[] = {ll.lat, ll.lon, s.heading, cog, length(ground) / kKnot, speed_kn, w.speed_kn, twa, w.from,
                       awa,    aws,    heel,      speed_kn * std::cos(rad(twa)), target_kn};
    boat.times.push_back(t);
    for (size_t c = 0; c < boat.channels.size(); ++c) boat.channels[c].push_back(values[c]);

    if (s.racing) advance_leg(k, t);
    if (!s.racing && !s.finished && t >= s.leg_start) s.racing = true;
  }

  void advance_leg(size_t k, double t) {
    BoatState& s = states_[k];
    SimBoat& boat = out_.boats[k];
    double reach = race_legs()[s.leg].target == 3 ? 60.0 : 25.0;
    if (length(target_point(k) - s.pos) > reach) return;
    boat.legs.push_back(SimLeg{s.leg_start, t - s.leg_start, leg_name(race_legs()[s.leg].kind)});
    s.leg_start = t;
    if (++s.leg == race_legs().size()) {
      s.racing = false;
      s.finished = true;
      boat.races.back().end = t;
    }
  }

  double sail_between(double t, double until) {
    for (; t < until; t += 1.0) {
      for (size_t k = 0; k < states_.size(); ++k) step(k, t);
    }
    return t;
  }

  double sail_until_all_finished(double t, double gun) {
    // A boat that has not finished three hours after the gun is retired where it is.
    for (; t < gun + 3 * 3600.0; t += 1.0) {
      bool all = true;
      for (size_t k = 0; k < states_.size(); ++k) {
        step(k, t);
        all = all && states_[k].finished;
      }
      if (all) return t + 1.0;
    }
    for (auto& s : states_) s.finished = true;
    return t;
  }

  double sail_to_start_area(double t, double gun) {
    for (size_t k = 0; k < states_.size(); ++k) {
      // Back to the start area under engine: a straight, slow return.
      states_[k].finished = false;
      states_[k].racing = false;
      states_[k].leg_start = gun;
    }
    for (; t < gun; t += 1.0) {
      for (size_t k = 0; k < states_.size(); ++k) {
        BoatState& s = states_[k];
        Vec home = towards(kMeanWindFrom + 180) * (120.0 + 50.0 * k);
        Vec to = home - s.pos;
        if (length(to) > 40.0) s.pos = s.pos + to * (std::min(4.0, length(to)) / length(to));
        step(k, t);
      }
    }
    return t;
  }

  // The third boat's wind instruments drop out for two minutes in the first race.
  void add_instrument_dropout() {
    SimBoat& b = out_.boats.back();
    const auto& names = sim_channel_names();
    double from = out_.guns[0] + 900.0;
    for (size_t r = 0; r < b.times.size(); ++r) {
      if (b.times[r] < from || b.times[r] >= from + 120.0) continue;
      for (size_t c = 0; c < names.size(); ++c) {
        if (names[c] == "TWS" || names[c] == "TWA" || names[c] == "TWD" || names[c] == "AWA" || names[c] == "AWS") {
          b.channels[c][r] = kNaN;
        }
      }
    }
  }

  SimRegatta& out_;
  std::mt19937 rng_;
  Marks marks_;
  std::vector<BoatState> states_;
};

}  // namespace

const std::vector<std::string>& sim_channel_names() {
  static const std::vector<std::string> names = {"Lat", "Lon", "Heading", "COG", "SOG", "BoatSpeed", "TWS",
                                                 "TWA", "TWD", "AWA", "AWS", "Heel", "VMG", "TargetBoatSpeed"};
  return names;
}

bool sim_channel_is_f64(const std::string& name) { return name == "Lat" || name == "Lon"; }

SimRegatta simulate_regatta(uint32_t seed) {
  SimRegatta out;
  Marks m = make_marks();
  out.course = {to_latlon(m.pin),      to_latlon(m.committee), to_latlon(m.windward), to_latlon(m.offset),
                to_latlon(m.gate_l),   to_latlon(m.gate_r),    to_latlon(m.finish_pin),
                to_latlon(m.finish_boat)};
  Simulator(out, seed).run();
  return out;
}

}  // namespace tools
