/*
 * Projects latitude and longitude onto the unit Web-Mercator square, turns points so a bearing
 * points up, and builds the view that maps them to screen pixels. MercatorBounds gathers turned
 * points into a box, and fit_bounds picks the scale that fits that box in the rectangle, then
 * unturns the box's middle to get the view's centre. transform folds turning, scaling and centring
 * into one affine map, which project applies to each point.
 */
#include "present/map/projection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace present {
namespace {

constexpr double RAD = 0.017453292519943295;
constexpr double INV_4PI = 0.07957747154594767;
constexpr double COS_CUTOFF = 1e-9;
constexpr double EXTENT_CUTOFF = 1e-12;
constexpr double MAX_MARGIN = 0.45;
constexpr double MIN_SHARE = 0.05;
constexpr double SINGLE_POINT_SPAN = 0.0004;

double clamp_scale(double s) { return std::clamp(s, MAP_MIN_SCALE, MAP_MAX_SCALE); }

// Minimum and maximum that keep the previous value when the new one is NaN.
double min_keep(double previous, double v) { return std::isnan(v) ? previous : std::min(previous, v); }
double max_keep(double previous, double v) { return std::isnan(v) ? previous : std::max(previous, v); }

}  // namespace

MapPoint mercator_unit(double lat, double lon) {
  const double phi = std::clamp(lat, -MERCATOR_MAX_LAT, MERCATOR_MAX_LAT) * RAD;
  const double s = std::sin(phi);
  // x is linear in longitude and y is 0.5 less the Mercator stretch, so latitude 0 and longitude
  // 90 give (0.75, 0.5); the clamp keeps s away from ±1 so the logarithm stays finite.
  return {(lon + 180.0) / 360.0, 0.5 - std::log((1 + s) / (1 - s)) * INV_4PI};
}

BearingTurn::BearingTurn(double bearing) : cos(std::cos(bearing * RAD)), sin(std::sin(bearing * RAD)) {}

MapPoint turn_by_bearing(MapPoint p, double bearing) { return BearingTurn(bearing)(p); }

// The inverse of BearingTurn: the same cosine and sine with the sine's sign flipped, so unturning
// a turned point gives it back up to rounding.
MapPoint unturn_by_bearing(MapPoint p, double bearing) {
  const double b = bearing * RAD;
  const double c = std::cos(b), s = std::sin(b);
  return {p.x * c - p.y * s, p.y * c + p.x * s};
}

LatLonHalfWidths radius_half_widths(double lat, double radius_m) {
  const double c = std::cos(lat * RAD);
  // Meridians close up by cos lat, so a radius of 111132 m at latitude 60 gives half-widths of 1°
  // latitude and 2° longitude; near a pole the longitude span is 0 rather than huge.
  return {radius_m / METRES_PER_DEGREE_LAT, std::fabs(c) < COS_CUTOFF ? 0.0 : radius_m / (c * METRES_PER_DEGREE_LAT)};
}

double normalise_bearing(double bearing) {
  if (!std::isfinite(bearing)) return bearing;
  double r = std::fmod(bearing, 360.0);
  // fmod keeps the dividend's sign: -90 stays -90 and becomes 270 here.
  if (r < 0) r += 360.0;
  // A tiny negative remainder plus 360 rounds to 360 itself.
  return r >= 360.0 ? 0.0 : r;
}

MercatorBounds::MercatorBounds(double bearing_deg)
    : bearing(normalise_bearing(bearing_deg)), turn_(bearing) {}

void MercatorBounds::include(double lat, double lon) {
  // Points that are not finite are dropped, leaving the box and `any` as they were.
  if (!std::isfinite(lat) || !std::isfinite(lon)) return;
  include_unit(mercator_unit(lat, lon));
}

void MercatorBounds::include_unit(MapPoint unit) {
  if (!std::isfinite(unit.x) || !std::isfinite(unit.y)) return;
  // Turning before taking the box makes it axis-aligned in the turned plane, which is how the
  // screen shows it at this bearing.
  const MapPoint p = turn_(unit);
  min = {min_keep(min.x, p.x), min_keep(min.y, p.y)};
  max = {max_keep(max.x, p.x), max_keep(max.y, p.y)};
  any = true;
}

void MercatorBounds::include_radius(double lat, double lon, double radius_m) {
  if (!(std::isfinite(radius_m) && radius_m > 0)) {
    include(lat, lon);
    return;
  }
  const LatLonHalfWidths d = radius_half_widths(lat, radius_m);
  for (const double sign : {-1.0, 1.0}) {
    const double a = lat + sign * d.lat, b = lon + sign * d.lon;
    if (std::isfinite(a) && std::isfinite(b)) include(a, b);
  }
}

void MercatorBounds::include_box(double min_lat, double max_lat, double min_lon, double max_lon) {
  // A NaN fails these comparisons too, so such a box is skipped whole.
  if (!(min_lat <= max_lat && min_lon <= max_lon)) return;
  const double corners[4][2] = {{min_lat, min_lon}, {min_lat, max_lon}, {max_lat, min_lon}, {max_lat, max_lon}};
  for (const auto& c : corners) {
    if (std::isfinite(c[0]) && std::isfinite(c[1])) include(c[0], c[1]);
  }
}

MapView MapView::make(double centre_x, double centre_y, double scale, double bearing, MapRect rect) {
  return {rect, {centre_x, centre_y}, clamp_scale(scale), normalise_bearing(bearing)};
}

MapPoint MapView::project(double lat, double lon) const { return transform().apply(mercator_unit(lat, lon)); }

MapTransform MapView::transform() const {
  const double b = bearing * RAD;
  const double cos_b = std::cos(b), sin_b = std::sin(b);
  const MapPoint c = turn_by_bearing(centre, bearing);
  // screen = scale · turn(p) + rect middle − scale · turn(centre), so `centre` lands exactly on
  // the rectangle's middle.
  return {scale * cos_b,
          scale * sin_b,
          -scale * sin_b,
          scale * cos_b,
          rect.x + rect.width / 2 - scale * c.x,
          rect.y + rect.height / 2 - scale * c.y};
}

void MapView::zoom_about(double px, double py, double factor) {
  const double s = scale;
  const double s2 = clamp_scale(s * factor);
  scale = s2;
  const double dx = px - (rect.x + rect.width / 2), dy = py - (rect.y + rect.height / 2);
  const MapPoint c = turn_by_bearing(centre, bearing);
  // q is the turned map point under (px, py) at the old scale; the new centre puts q at the same
  // offset at the clamped new scale. With dx 100, s 1000 and s2 2000, the turned centre moves from
  // c.x to c.x + 0.05.
  const MapPoint q{c.x + dx / s, c.y + dy / s};
  centre = unturn_by_bearing({q.x - dx / s2, q.y - dy / s2}, bearing);
}

MapView MapView::fit_bounds(const MercatorBounds& bounds, MapRect rect, double margin) {
  const double bearing = normalise_bearing(bounds.bearing);
  // Nothing to fit: the whole world at the smallest scale.
  if (!bounds.any) return {rect, {0.5, 0.5}, MAP_MIN_SCALE, bearing};
  const double m = std::isnan(margin) ? MAX_MARGIN : std::clamp(margin, 0.0, MAX_MARGIN);
  // k is the rectangle's share left for the box: margin 0.1 on an 800-wide rect leaves 640 pixels;
  // NaN takes the widest margin and smallest share.
  const double k = std::isnan(margin) ? MIN_SHARE : std::max(1 - 2 * m, MIN_SHARE);
  const double aw = std::max(rect.width * k, 1.0), ah = std::max(rect.height * k, 1.0);
  const double dx = bounds.max.x - bounds.min.x, dy = bounds.max.y - bounds.min.y;
  const double inf = std::numeric_limits<double>::infinity();
  const double sx = dx > EXTENT_CUTOFF ? aw / dx : inf;
  const double sy = dy > EXTENT_CUTOFF ? ah / dy : inf;
  double s = std::min(sx, sy);
  // An axis whose extent is below the cutoff sets no limit; when both are, as for a single point,
  // a fixed span is shown.
  if (!std::isfinite(s)) s = std::min(aw, ah) / SINGLE_POINT_SPAN;
  const MapPoint mid{(bounds.min.x + bounds.max.x) / 2, (bounds.min.y + bounds.max.y) / 2};
  // The box's middle lies in the turned plane, while `centre` is kept unturned.
  return {rect, unturn_by_bearing(mid, bearing), clamp_scale(s), bearing};
}

}  // namespace present
