#pragma once
// Web-Mercator viewport of a map pane: which part of the map shows in which screen rectangle,
// at what scale and with which bearing up, and the region a view is fitted to.

#include <limits>

namespace present {

inline constexpr double MERCATOR_MAX_LAT = 85.05112877980659;
inline constexpr double MAP_MIN_SCALE = 128.0;
inline constexpr double MAP_MAX_SCALE = 1e12;
inline constexpr double METRES_PER_DEGREE_LAT = 111132.0;

struct MapPoint {
  double x = 0;
  double y = 0;
  bool operator==(const MapPoint&) const = default;
};

struct MapRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const MapRect&) const = default;
};

// Mercator unit coordinates: x from 0 (180° W) to 1 (180° E), y from 0 (north) to 1 (south).
// Latitudes are clamped to the Mercator limit; longitudes are not wrapped.
MapPoint mercator_unit(double lat, double lon);
// A point of the Mercator plane turned so that `bearing` (degrees) points up, and back.
MapPoint turn_by_bearing(MapPoint p, double bearing);
// turn_by_bearing with the bearing's cosine and sine worked out once, for turning many points.
struct BearingTurn {
  double cos = 1, sin = 0;
  explicit BearingTurn(double bearing);
  MapPoint operator()(MapPoint p) const { return {p.x * cos + p.y * sin, p.y * cos - p.x * sin}; }
};
MapPoint unturn_by_bearing(MapPoint p, double bearing);
// Half the latitude and longitude spans of a box `radius_m` metres around a latitude; no
// longitude span where the parallels meet.
struct LatLonHalfWidths {
  double lat = 0;
  double lon = 0;
};
LatLonHalfWidths radius_half_widths(double lat, double radius_m);
// The remainder of division by 360 in [0, 360); a bearing that is not finite is kept.
double normalise_bearing(double bearing);

// The region to fit, accumulated in the plane turned by `bearing`.
struct MercatorBounds {
  double bearing = 0;
  MapPoint min{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  MapPoint max{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  bool any = false;

  explicit MercatorBounds(double bearing_deg = 0);

  void include(double lat, double lon);
  // A point whose Mercator position (`mercator_unit`) is already known.
  void include_unit(MapPoint unit);
  // A box of `radius_m` metres around the point (two opposite corners).
  void include_radius(double lat, double lon, double radius_m);
  // The four corners of a latitude and longitude box, when it is not reversed.
  void include_box(double min_lat, double max_lat, double min_lon, double max_lon);

 private:
  BearingTurn turn_;  // worked out once for the many points a fit includes
};

// The screen position of a Mercator point under one view: turn, scale and shift folded into one
// affine map, for projecting many points whose Mercator coordinates are kept.
struct MapTransform {
  double xx = 1, xy = 0, yx = 0, yy = 1;  // screen = (xx·x + xy·y + dx, yx·x + yy·y + dy)
  double dx = 0, dy = 0;
  MapPoint apply(MapPoint p) const { return {xx * p.x + xy * p.y + dx, yx * p.x + yy * p.y + dy}; }
};

struct MapView {
  MapRect rect;
  MapPoint centre{0.5, 0.5};  // Mercator point at the middle of `rect`, not turned
  double scale = MAP_MIN_SCALE;  // pixels per Mercator unit, within [128, 1e12]
  double bearing = 0;            // degrees; in [0, 360) when finite

  static MapView make(double centre_x, double centre_y, double scale, double bearing, MapRect rect);

  MapPoint project(double lat, double lon) const;
  MapTransform transform() const;
  // Scales by `factor` keeping the map point under the screen position where it is.
  void zoom_about(double px, double py, double factor);
  // The view that shows `bounds` in `rect`, leaving `margin` of the rectangle free on each side.
  static MapView fit_bounds(const MercatorBounds& bounds, MapRect rect, double margin);
};

}  // namespace present
