#pragma once
// Coloured map tracks as one triangle mesh each: a ribbon whose width and colour change from
// point to point, with a soft edge one feather wide, mitred joins, and split joins at turns
// sharper than a right angle. Screen pixels, 32-bit floats; no GUI types.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace present {

struct PointStyle {
  float width = 0;
  std::uint8_t r = 0, g = 0, b = 0;
};

struct ScreenPoint {
  float x = 0;
  float y = 0;
};

struct RibbonPoint {
  float x = 0;
  float y = 0;
  float width = 0;
  std::uint8_t r = 0, g = 0, b = 0;
};

struct RibbonVertex {
  float x = 0;
  float y = 0;
  float u = 0;
  float v = 0;
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct RibbonMesh {
  std::vector<std::uint32_t> indices;  // three per triangle
  std::vector<RibbonVertex> vertices;
  // The path point each run of four vertices stands around (vertex v's is anchors[v / 4]): a
  // vertex less its anchor is the part set by the ribbon's width, which no change of scale moves.
  std::vector<ScreenPoint> anchors;
  // The first run of four vertices of each path point: a point at a join sharper than a right
  // angle stands in two runs, every other point in one.
  std::vector<std::uint32_t> point_runs;
  std::uint32_t texture = 0;  // plain colour
};

// The indices (ascending) of the points worth drawing: a point is dropped when it lies closer
// than `min_distance` to the last kept one with the same colour and whole-pixel width. The first
// and last points are always kept.
std::vector<std::uint32_t> decimate_track(std::span<const ScreenPoint> points, std::span<const PointStyle> styles,
                                          float min_distance);

// decimate_track over `count` points read through `point_at(i)` and `style_at(i)`, for callers
// that work each point out on the way rather than store them all.
template <class PointAt, class StyleAt>
std::vector<std::uint32_t> decimate_points(std::size_t count, PointAt point_at, StyleAt style_at, float min_distance);

RibbonMesh build_track_ribbon(std::span<const RibbonPoint> points, float feather);

// A ribbon mesh's indices: two triangles capping the first run of four vertices, then for each
// later run the six triangles of the stretch that joins it to the run before, then two capping
// the last run.
inline constexpr std::uint32_t kRibbonStretchIndices = 18;
// Where the stretch that ends at run `run` (at least 1) starts among the indices.
constexpr std::uint32_t ribbon_stretch_index(std::uint32_t run) { return 6 + kRibbonStretchIndices * (run - 1); }
// Appends the stretch joining the four vertices from `before` to the four from `after`.
void add_ribbon_stretch(std::vector<std::uint32_t>& indices, std::uint32_t before, std::uint32_t after);

namespace detail {
// A width rounded to the nearest whole pixel; NaN counts as 0.
inline float whole_pixels(float w) { return std::isnan(w) ? 0.0f : std::round(w); }
}  // namespace detail

template <class PointAt, class StyleAt>
std::vector<std::uint32_t> decimate_points(std::size_t n, PointAt point_at, StyleAt style_at, float min_distance) {
  std::vector<std::uint32_t> keep;
  if (n <= 2) {
    for (std::size_t i = 0; i < n; ++i) keep.push_back(static_cast<std::uint32_t>(i));
    return keep;
  }
  keep.push_back(0);
  const float min_squared = min_distance * min_distance;
  ScreenPoint last = point_at(0);
  PointStyle kept_style = style_at(0);
  float kept_width = detail::whole_pixels(kept_style.width);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const ScreenPoint p = point_at(i);
    const PointStyle s = style_at(i);
    const float dx = p.x - last.x, dy = p.y - last.y;
    const bool same_style = s.r == kept_style.r && s.g == kept_style.g && s.b == kept_style.b &&
                            detail::whole_pixels(s.width) == kept_width;
    if (dx * dx + dy * dy < min_squared && same_style) continue;
    keep.push_back(static_cast<std::uint32_t>(i));
    last = p;
    kept_style = s;
    kept_width = detail::whole_pixels(s.width);
  }
  keep.push_back(static_cast<std::uint32_t>(n - 1));
  return keep;
}

}  // namespace present
