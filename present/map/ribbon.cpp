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

// A width rounded to the nearest whole pixel; NaN counts as 0.
float whole_pixels(float w) { return std::isnan(w) ? 0.0f : std::round(w); }

// Unit direction from a to b, or the plain difference when it has no length.
Vec direction(const RibbonPoint& a, const RibbonPoint& b) {
  const Vec d{b.x - a.x, b.y - a.y};
  const float len = std::sqrt(length_squared(d));
  return len > 0 ? d * (1.0f / len) : d;
}

Vec normal_of(Vec d) { return {d.y, -d.x}; }

// The offset that keeps the ribbon's width along v: v / |v|².
Vec widening(Vec v) { return v * (1.0f / length_squared(v)); }

struct Entry {
  Vec position;
  Vec offset;
  const RibbonPoint* point;
};

}  // namespace

std::vector<std::uint32_t> decimate_track(std::span<const ScreenPoint> points, std::span<const PointStyle> styles,
                                          float min_distance) {
  const size_t n = std::min(points.size(), styles.size());
  std::vector<std::uint32_t> keep;
  if (n <= 2) {
    for (size_t i = 0; i < n; ++i) keep.push_back(static_cast<std::uint32_t>(i));
    return keep;
  }
  keep.reserve(n);
  keep.push_back(0);
  const float min_squared = min_distance * min_distance;
  size_t last = 0;
  for (size_t i = 1; i + 1 < n; ++i) {
    const float dx = points[i].x - points[last].x, dy = points[i].y - points[last].y;
    const PointStyle& s = styles[i];
    const PointStyle& k = styles[last];
    const bool same_style =
        s.r == k.r && s.g == k.g && s.b == k.b && whole_pixels(s.width) == whole_pixels(k.width);
    if (dx * dx + dy * dy < min_squared && same_style) continue;
    keep.push_back(static_cast<std::uint32_t>(i));
    last = i;
  }
  keep.push_back(static_cast<std::uint32_t>(n - 1));
  return keep;
}

RibbonMesh build_track_ribbon(std::span<const RibbonPoint> points, float feather) {
  RibbonMesh mesh;
  const size_t n = points.size();
  if (n < 2 || !(feather > 0)) return mesh;

  // Segment normals; a zero-length segment keeps the previous segment's normal.
  std::vector<Entry> entries;
  entries.reserve(n + n / 4 + 2);
  const Vec first_dir = direction(points[0], points[1]);
  const Vec last_dir = direction(points[n - 2], points[n - 1]);
  entries.push_back({{points[0].x, points[0].y}, normal_of(first_dir), &points[0]});
  Vec previous = normal_of(first_dir);
  for (size_t i = 1; i + 1 < n; ++i) {
    Vec current = normal_of(direction(points[i], points[i + 1]));
    if (is_zero(current)) current = previous;
    const Vec m = (previous + current) * 0.5f;
    const Vec at{points[i].x, points[i].y};
    if (length_squared(m) >= 0.5f) {
      entries.push_back({at, widening(m), &points[i]});
    } else {
      // Sharper than a right angle: the join splits in two, one along each segment.
      const float len = std::sqrt(length_squared(m));
      const Vec mid = len > 0 ? m * (1.0f / len) : m;
      entries.push_back({at, widening((previous + mid) * 0.5f), &points[i]});
      entries.push_back({at, widening((current + mid) * 0.5f), &points[i]});
    }
    previous = current;
  }
  entries.push_back({{points[n - 1].x, points[n - 1].y}, normal_of(last_dir), &points[n - 1]});

  const size_t count = entries.size();
  mesh.vertices.reserve(4 * count);
  mesh.indices.reserve(3 * (6 * (count - 1) + 4));
  for (size_t k = 0; k < count; ++k) {
    const Entry& e = entries[k];
    const RibbonPoint& p = *e.point;
    const float w = std::max(p.width, feather);
    const float outer = (feather + w) / 2, inner = (w - feather) / 2;
    Vec cap{};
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
  }
  auto triangle = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
  };
  triangle(0, 1, 2);
  triangle(0, 2, 3);
  for (size_t k = 1; k < count; ++k) {
    const auto a = static_cast<std::uint32_t>(4 * (k - 1)), b = static_cast<std::uint32_t>(4 * k);
    triangle(a, a + 1, b);
    triangle(a + 1, b, b + 1);
    triangle(a + 1, a + 2, b + 1);
    triangle(a + 2, b + 1, b + 2);
    triangle(a + 2, a + 3, b + 2);
    triangle(a + 3, b + 2, b + 3);
  }
  const auto b = static_cast<std::uint32_t>(4 * (count - 1));
  triangle(b, b + 1, b + 2);
  triangle(b, b + 2, b + 3);
  return mesh;
}

}  // namespace present
