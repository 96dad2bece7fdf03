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

// What makes the crews differ: speed on each point of sail, where and when they start, and how
// far they go to the sides of the course before tacking or gybing.
struct Crew {
  const char *key, *name, *short_name, *colour;
  double upwind, reaching, downwind;  // speed factors
  double line_position;               // where it crosses the start line, 0 at the pin, 1 at the committee boat
  double start_delay;                 // seconds after the gun at which it means to cross
  double corridor;                    // metres from its lane before it turns back towards the axis
  double lane;                        // metres right (+) or left (-) of the course axis it sails around
};

const Crew kCrews[] = {
    {"NOR7", "Fjord Runner", "NOR", "#1F77B4", 1.0, 0.97, 0.95, 0.25, 3, 240, -90},
    {"GER12", "Kiel Spirit", "GER", "#D62728", 0.965, 1.0, 0.995, 0.55, 14, 160, 110},
    {"DEN3", "Baltic Wind", "DEN", "#2CA02C", 0.975, 0.96, 0.975, 0.8, 8, 320, 0},
};

// Before the start a boat waits at a holding point below the line, then reaches in on starboard
// so as to cross its point of the line at its chosen moment after the gun.
constexpr double kApproachSeconds = 100.0;
constexpr double kApproachMetres = 250.0;
constexpr double kApproachTwa = 60.0;
constexpr size_t kRaces = 2;

enum class Phase { Holding, Approaching, Racing, Done };

struct BoatState {
  Vec pos;
  double heading = 0;
  double speed = 0;  // m/s
  int side = 1;      // +1: wind on starboard, -1: port
  double maneuver_until = 0;
  double turn_from = 0, turn_to = 0, turn_start = 0;
  Phase phase = Phase::Holding;
  double next_gun = std::numeric_limits<double>::infinity();  // unknown until the previous race ends
  size_t leg = 0;
  double leg_start = 0;
};

class Simulator {
 public:
  Simulator(SimRegatta& out, uint32_t seed) : out_(out), rng_(seed), marks_(make_marks()) {}

  void run() {
    for (const Crew& c : kCrews) {
      SimBoat b;
      b.key = c.key;
      b.name = c.name;
      b.short_name = c.short_name;
      b.colour = c.colour;
      b.channels.assign(sim_channel_names().size(), {});
      out_.boats.push_back(std::move(b));
      BoatState s;
      s.pos = holding_point(c) + towards(kMeanWindFrom + 90) * 30.0;
      s.heading = wrap360(kMeanWindFrom + 95);
      states_.push_back(s);
    }
    double t = kDataStart;
    announce_gun(kDataStart + 600.0);
    for (size_t race = 0; race < kRaces; ++race) {
      t = sail_until_all_finished(t, race);
      if (race + 1 < kRaces) announce_gun(t + 900.0);  // the next start after a break
    }
    // A few minutes after the last finish.
    t = sail_between(t, t + 180.0);
    out_.first_time = kDataStart;
    out_.last_time = t - 1.0;
    add_instrument_dropout();
  }

 private:
  void announce_gun(double gun) {
    out_.guns.push_back(gun);
    for (size_t k = 0; k < states_.size(); ++k) {
      states_[k].next_gun = gun;
      out_.boats[k].races.push_back(SimRace{gun, 0});
    }
  }

  Vec line_point(const Crew& c) const { return marks_.pin + (marks_.committee - marks_.pin) * c.line_position; }
  Vec holding_point(const Crew& c) const {
    return line_point(c) - towards(kMeanWindFrom - kApproachTwa) * kApproachMetres;
  }
  // Metres above (+) or below (-) the start line.
  static double above_line(Vec p) {
    Vec up = towards(kMeanWindFrom);
    return p.x * up.x + p.y * up.y;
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
  // the crew's corridor.
  double steer(size_t k, double t, const Wind& w) {
    BoatState& s = states_[k];
    const Crew& crew = kCrews[k];
    Vec to = target_point(k) - s.pos;
    double bearing = bearing_of(to);
    double rel = wrap180(bearing - w.from);  // bearing relative to the wind direction
    // Cross-track distance from the crew's lane beside the course axis.
    Vec axis = towards(kMeanWindFrom);
    double cross = s.pos.x * axis.y - s.pos.y * axis.x - crew.lane;
    bool at_edge = cross * s.side < -crew.corridor;
    if (std::fabs(rel) < kUpwindTwa + 2) {
      double heading = wrap360(w.from - s.side * kUpwindTwa);
      // The mark can be fetched on the other tack: tack.
      bool past_layline = (s.side > 0 && rel > kUpwindTwa - 4) || (s.side < 0 && rel < -kUpwindTwa + 4);
      if (past_layline || at_edge) maneuver(k, t, "Tack", wrap360(w.from + s.side * kUpwindTwa));
      return heading;
    }
    if (std::fabs(rel) > kDownwindTwa - 2) {
      double heading = wrap360(w.from + 180.0 + s.side * (180.0 - kDownwindTwa));
      bool past_layline = (s.side > 0 && rel > 0 && rel < kDownwindTwa + 4) ||
                          (s.side < 0 && rel < 0 && rel > -kDownwindTwa - 4);
      if (past_layline || at_edge) maneuver(k, t, "Gybe", wrap360(w.from + 180.0 - s.side * (180.0 - kDownwindTwa)));
      return heading;
    }
    s.side = rel > 0 ? -1 : 1;
    return bearing;
  }

  // Waiting for the start: sails to the holding point, then reaches slowly back and forth there.
  double hold(size_t k, double t, const Wind& w, double& cap_kn) {
    BoatState& s = states_[k];
    Vec to = holding_point(kCrews[k]) - s.pos;
    if (length(to) > 50.0) {
      if (length(to) < 150.0) cap_kn = 4.0;
      double rel = wrap180(bearing_of(to) - w.from);
      // Upwind of the boat: as close to the wind as it sails.
      if (std::fabs(rel) < 45.0) return wrap360(w.from + (rel < 0 ? -45.0 : 45.0));
      return bearing_of(to);
    }
    cap_kn = 3.0;
    return wrap360(w.from + (std::fmod(t - kDataStart, 120.0) < 60.0 ? 95.0 : -95.0));
  }

  // The run in to the line: straight at the crew's point of the line, no faster than arrives
  // there at the chosen moment, and never over the line before the gun.
  double approach(size_t k, double t, double& cap_kn) {
    BoatState& s = states_[k];
    const Crew& crew = kCrews[k];
    Vec to = line_point(crew) - s.pos;
    double arrive = s.next_gun + crew.start_delay;
    cap_kn = std::max(2.0, length(to) / std::max(1.0, arrive - t) / kKnot);
    if (t < s.next_gun && above_line(s.pos) > -10.0) cap_kn = 0.5;
    return length(to) < 15.0 ? s.heading : bearing_of(to);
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

  double speed_factor(size_t k, double twa) const {
    const Crew& c = kCrews[k];
    double a = std::fabs(twa);
    return a < 70 ? c.upwind : a > 120 ? c.downwind : c.reaching;
  }

  void step(size_t k, double t) {
    BoatState& s = states_[k];
    SimBoat& boat = out_.boats[k];
    Wind w = wind_at(t);
    double cap_kn = std::numeric_limits<double>::infinity();
    double wanted;
    switch (s.phase) {
      case Phase::Racing: wanted = steer(k, t, w); break;
      case Phase::Holding: wanted = hold(k, t, w, cap_kn); break;
      case Phase::Approaching: wanted = approach(k, t, cap_kn); break;
      default:
        wanted = wrap360(w.from + 150.0);  // done racing: easy reach home
        cap_kn = 4.0;
    }
    if (t < s.maneuver_until) {
      double f = std::min(1.0, (t - s.turn_start) / 6.0);
      s.heading = wrap360(s.turn_from + wrap180(s.turn_to - s.turn_from) * f);
    } else {
      double d = wrap180(wanted - s.heading);
      s.heading = wrap360(s.heading + std::clamp(d, -8.0, 8.0));
    }
    double twa = wrap180(w.from - s.heading);
    double target_kn = std::min(polar_speed(twa, w.speed_kn) * speed_factor(k, twa), cap_kn);
    double factor = t < s.maneuver_until ? 0.65 : 1.0;
    double speed_kn = s.speed / kKnot + (target_kn * factor - s.speed / kKnot) * 0.25;
    speed_kn += std::normal_distribution<double>(0, 0.05)(rng_);
    s.speed = std::max(0.0, speed_kn) * kKnot;
    if (s.phase != Phase::Racing) s.side = twa > 0 ? 1 : -1;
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

    switch (s.phase) {
      case Phase::Racing: advance_leg(k, t); break;
      case Phase::Holding:
        if (t >= s.next_gun + kCrews[k].start_delay - kApproachSeconds) s.phase = Phase::Approaching;
        break;
      case Phase::Approaching:
        if (t >= s.next_gun && above_line(s.pos) >= 0) {
          s.phase = Phase::Racing;
          s.leg = 0;
          s.leg_start = s.next_gun;
        }
        break;
      default: break;
    }
  }

  void advance_leg(size_t k, double t) {
    BoatState& s = states_[k];
    SimBoat& boat = out_.boats[k];
    double reach = race_legs()[s.leg].target == 3 ? 60.0 : 25.0;
    if (length(target_point(k) - s.pos) > reach) return;
    boat.legs.push_back(SimLeg{s.leg_start, t - s.leg_start, leg_name(race_legs()[s.leg].kind)});
    s.leg_start = t;
    if (++s.leg == race_legs().size()) {
      boat.races.back().end = t;
      // Back to the start area for the next race, whose gun is not known yet.
      s.phase = boat.races.size() < kRaces ? Phase::Holding : Phase::Done;
      s.next_gun = std::numeric_limits<double>::infinity();
    }
  }

  double sail_between(double t, double until) {
    for (; t < until; t += 1.0) {
      for (size_t k = 0; k < states_.size(); ++k) step(k, t);
    }
    return t;
  }

  double sail_until_all_finished(double t, size_t race) {
    // A boat that has not finished three hours after the gun is retired where it is.
    for (; t < out_.guns[race] + 3 * 3600.0; t += 1.0) {
      bool all = true;
      for (size_t k = 0; k < states_.size(); ++k) {
        step(k, t);
        all = all && out_.boats[k].races[race].end > 0;
      }
      if (all) return t + 1.0;
    }
    for (size_t k = 0; k < states_.size(); ++k) {
      if (states_[k].phase != Phase::Racing && states_[k].phase != Phase::Approaching) continue;
      states_[k].phase = race + 1 < kRaces ? Phase::Holding : Phase::Done;
      states_[k].next_gun = std::numeric_limits<double>::infinity();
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
