/*
 * Builds a track's triangle mesh: each path point becomes one or two runs of four vertices across
 * the ribbon, the outer two transparent and the inner two in the point's colour, so the edge fades
 * over one feather. build_track_ribbon first works out each run's centre and offset from the
 * segment normals, then emits vertices and anchors, then indices: two cap triangles, six per
 * stretch from add_ribbon_stretch, and two closing triangles.
 */
#include "present/map/ribbon.h"

#include <algorithm>
#include <cmath>

namespace present {
namespace {

struct Vec {
  float x = 0;
  float y = 0;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, float k) { return {a.x * k, a.y * k}; }
float length_squared(Vec a) { return a.x * a.x + a.y * a.y; }
bool is_zero(Vec a) { return a.x == 0 && a.y == 0; }

// Unit direction from a to b, or the plain difference when it has no length.
Vec direction(const RibbonPoint& a, const RibbonPoint& b) {
  const Vec d{b.x - a.x, b.y - a.y};
  const float len = std::sqrt(length_squared(d));
  // A zero vector comes back unchanged so that callers can spot a zero-length segment with
  // is_zero.
  return len > 0 ? d * (1.0f / len) : d;
}

// A quarter turn of the direction: (1, 0) gives (0, -1).
Vec normal_of(Vec d) { return {d.y, -d.x}; }

// The offset that keeps the ribbon's width along v: v / |v|².
Vec widening(Vec v) { return v * (1.0f / length_squared(v)); }

// One run of four vertices: its centre, its offset per unit of half-width, and the point giving
// width and colour; a split join makes two entries share one point.
struct Entry {
  Vec position;
  Vec offset;
  const RibbonPoint* point;
};

}  // namespace

std::vector<std::uint32_t> decimate_track(std::span<const ScreenPoint> points, std::span<const PointStyle> styles,
                                          float min_distance) {
  return decimate_points(
      std::min(points.size(), styles.size()), [&](std::size_t i) { return points[i]; },
      [&](std::size_t i) { return styles[i]; }, min_distance);
}

RibbonMesh build_track_ribbon(std::span<const RibbonPoint> points, float feather) {
  RibbonMesh mesh;
  const size_t n = points.size();
  // Fewer than two points, or a feather that is zero, negative or NaN, gives an empty mesh with no
  // point_runs.
  if (n < 2 || !(feather > 0)) return mesh;

  // Segment normals; a zero-length segment keeps the previous segment's normal.
  std::vector<Entry> entries;
  entries.reserve(n + n / 4 + 2);
  mesh.point_runs.reserve(n);
  mesh.point_runs.push_back(0);
  const Vec first_dir = direction(points[0], points[1]);
  const Vec last_dir = direction(points[n - 2], points[n - 1]);
  // The end runs use the plain segment normal; only inner points are mitred.
  entries.push_back({{points[0].x, points[0].y}, normal_of(first_dir), &points[0]});
  Vec previous = normal_of(first_dir);
  for (size_t i = 1; i + 1 < n; ++i) {
    Vec current = normal_of(direction(points[i], points[i + 1]));
    if (is_zero(current)) current = previous;
    const Vec m = (previous + current) * 0.5f;
    const Vec at{points[i].x, points[i].y};
    mesh.point_runs.push_back(static_cast<std::uint32_t>(entries.size()));
    // m averages two unit normals, so |m|² ≥ 0.5 means a turn of at most a right angle;
    // widening(m) then reaches one unit along each normal, keeping the width on both segments.
    // Straight on, the offset is the normal; at a right angle with normals (0,-1) and (1,0), m is
    // (0.5,-0.5) and the offset (1,-1), the mitre's corner.
    if (length_squared(m) >= 0.5f) {
      entries.push_back({at, widening(m), &points[i]});
    } else {
      // Sharper than a right angle: the join splits in two, one along each segment.
      const float len = std::sqrt(length_squared(m));
      const Vec mid = len > 0 ? m * (1.0f / len) : m;
      // Each half averages one segment's normal with the bisector, so neither half turns more than
      // a right angle and its mitre stays short.
      entries.push_back({at, widening((previous + mid) * 0.5f), &points[i]});
      entries.push_back({at, widening((current + mid) * 0.5f), &points[i]});
    }
    previous = current;
  }
  mesh.point_runs.push_back(static_cast<std::uint32_t>(entries.size()));
  entries.push_back({{points[n - 1].x, points[n - 1].y}, normal_of(last_dir), &points[n - 1]});

  const size_t count = entries.size();
  mesh.vertices.reserve(4 * count);
  mesh.anchors.reserve(count);
  mesh.indices.reserve(3 * (6 * (count - 1) + 4));
  for (size_t k = 0; k < count; ++k) {
    const Entry& e = entries[k];
    const RibbonPoint& p = *e.point;
    const float w = std::max(p.width, feather);
    // The width is at least one feather; inner and outer lie one feather apart. With width 3 and
    // feather 1, inner is 1 and outer 2: a solid core 2 pixels wide fading out to 4.
    const float outer = (feather + w) / 2, inner = (w - feather) / 2;
    Vec cap{};
    // The end runs' outer vertices are pushed a feather outward along the track, so the ends fade
    // as well.
    if (k == 0) cap = first_dir * -feather;
    if (k == count - 1) cap = last_dir * feather;
    const Vec v0 = e.position + e.offset * outer + cap;
    const Vec v1 = e.position + e.offset * inner;
    const Vec v2 = e.position - e.offset * inner;
    const Vec v3 = e.position - e.offset * outer + cap;
    mesh.vertices.push_back({v0.x, v0.y, 0, 0, 0, 0, 0, 0});
    mesh.vertices.push_back({v1.x, v1.y, 0, 0, p.r, p.g, p.b, 255});
    mesh.vertices.push_back({v2.x, v2.y, 0, 0, p.r, p.g, p.b, 255});
    mesh.vertices.push_back({v3.x, v3.y, 0, 0, 0, 0, 0, 0});
    mesh.anchors.push_back({e.position.x, e.position.y});
  }
  auto triangle = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    mesh.indices.push_back(a);
    mesh.indices.push_back(b);
    mesh.indices.push_back(c);
  };
  // The cap triangles lie within the first run; the cap shift on its outer vertices gives them
  // area.
  triangle(0, 1, 2);
  triangle(0, 2, 3);
  for (size_t k = 1; k < count; ++k) {
    add_ribbon_stretch(mesh.indices, static_cast<std::uint32_t>(4 * (k - 1)), static_cast<std::uint32_t>(4 * k));
  }
  const auto b = static_cast<std::uint32_t>(4 * (count - 1));
  triangle(b, b + 1, b + 2);
  triangle(b, b + 2, b + 3);
  return mesh;
}

void add_ribbon_stretch(std::vector<std::uint32_t>& indices, std::uint32_t a, std::uint32_t b) {
  // Three bands between the two runs, outer fade, solid core and other fade, two triangles each:
  // 18 indices, as kRibbonStretchIndices says.
  for (const std::uint32_t i : {a, a + 1, b, a + 1, b, b + 1, a + 1, a + 2, b + 1, a + 2, b + 1, b + 2, a + 2, a + 3, b + 2,
                                a + 3, b + 2, b + 3}) {
    indices.push_back(i);
  }
}

}  // namespace present
