#pragma once
// Coloured map tracks as one triangle mesh each: a ribbon whose width and colour change from
// point to point, with a soft edge one feather wide, mitred joins, and split joins at turns
// sharper than a right angle. Screen pixels, 32-bit floats; no GUI types.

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
  std::uint32_t texture = 0;  // plain colour
};

// The indices (ascending) of the points worth drawing: a point is dropped when it lies closer
// than `min_distance` to the last kept one with the same colour and whole-pixel width. The first
// and last points are always kept.
std::vector<std::uint32_t> decimate_track(std::span<const ScreenPoint> points, std::span<const PointStyle> styles,
                                          float min_distance);

RibbonMesh build_track_ribbon(std::span<const RibbonPoint> points, float feather);

}  // namespace present
