#pragma once
// Spherical geodesy on one sphere of the mean Earth radius. Angles enter and leave in degrees
// (latitude, longitude, bearings), distances in metres.

namespace ferrow {

inline constexpr double EARTH_RADIUS_M = 6371008.7714;

struct Position {
  double lat = 0;
  double lon = 0;
  bool operator==(const Position&) const = default;
};

double haversine_distance(Position p1, Position p2);
// Bearing at p1 of the great circle to p2, in [0, 360).
double initial_bearing(Position p1, Position p2);
// The longitude of the result is not normalised to [-180, 180].
Position destination_point(Position p, double bearing_deg, double distance_m);
Position great_circle_midpoint(Position p1, Position p2);
// Signed distance of p3 from the great circle through p1 and p2: positive to the right of the
// direction from p1 to p2, negative to the left.
double cross_track_distance(Position p1, Position p2, Position p3);

// cross_track_distance with p1 and p2 fixed, for measuring many points against one circle: what
// depends on p1 and p2 alone is worked out once.
class CrossTrack {
 public:
  CrossTrack() = default;
  CrossTrack(Position p1, Position p2);
  double distance(Position p3) const;

 private:
  Position p1_;
  double sin_phi1_ = 0, cos_phi1_ = 1;
  double bearing12_rad_ = 0;
};

struct LineDistance {
  bool near = false;  // less than 1000 m from either end
  double distance = 0;
};
LineDistance cross_track_to_line(Position p, Position end_a, Position end_b);

}  // namespace ferrow
