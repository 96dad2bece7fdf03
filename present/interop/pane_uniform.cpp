/*
 * Fills the compositor shader's per-pane uniform block and maps projection kinds to shader codes.
 * A caller starts from PaneUniform::fresh, applies the setters it needs, and uploads bytes(),
 * which exposes the record's own memory. pane_uniform_members lists the offset of each member, so
 * a pipeline's reflected block can be compared against the record.
 */
#include "present/interop/pane_uniform.h"

#include <algorithm>
#include <cmath>

namespace present {
namespace {

constexpr float kRadiansPerDegree = 0.017453292f;

}  // namespace

std::uint32_t projection_code(datasource::ProjectionKind kind) {
  using datasource::ProjectionKind;
  switch (kind) {
    case ProjectionKind::Equirectangular: return std::uint32_t(ShaderProjection::Equirectangular);
    case ProjectionKind::GoproEac: return std::uint32_t(ShaderProjection::GoproEac);
    case ProjectionKind::Fisheye: return std::uint32_t(ShaderProjection::Fisheye);
    case ProjectionKind::FisheyePair: return std::uint32_t(ShaderProjection::FisheyePair);
    case ProjectionKind::Flat:
    case ProjectionKind::Cubemap:
    case ProjectionKind::DualHemisphere: break;
  }
  // Flat, Cubemap and DualHemisphere end up here, and so does any value outside the enumeration;
  // all of them draw flat.
  return std::uint32_t(ShaderProjection::Flat);
}

PaneUniform PaneUniform::fresh(float pane_width, float pane_height, std::uint32_t color_id) {
  PaneUniform u;
  // An origin of -1, -1 with width and height 2 covers all of normalised device coordinates, so
  // the quad fills whatever viewport draw_pane sets.
  u.rect = {-1, -1, 2, 2};
  u.pane_px = {pane_width, pane_height};
  u.color_id = color_id;
  u.view = {0, 0, 90 * kRadiansPerDegree, 1};
  u.level = {Vec4f{1, 0, 0, 0}, Vec4f{0, 1, 0, 0}, Vec4f{0, 0, 1, 0}};
  u.uv_rect = {0, 0, 1, 1};
  return u;
}

void PaneUniform::set_view(std::uint32_t code, float yaw, float pitch, float fov) {
  projection = code;
  view[0] = yaw * kRadiansPerDegree;
  view[1] = pitch * kRadiansPerDegree;
  // Example: a fov of 150 clamps to 120 and is stored as about 2.094 radians. Yaw and pitch are
  // converted without limits.
  view[2] = (std::isnan(fov) ? 30.0f : std::min(120.0f, std::max(30.0f, fov))) * kRadiansPerDegree;
}

void PaneUniform::set_levelling(const datasource::LevelRotation& r) {
  levelled = 1;
  for (std::size_t row = 0; row < 3; ++row) {
    // `r` is read row-major: row 1 takes r[3], r[4] and r[5], and the fourth component stays 0.
    level[row] = {static_cast<float>(r[row * 3]), static_cast<float>(r[row * 3 + 1]),
                  static_cast<float>(r[row * 3 + 2]), 0};
  }
}

void PaneUniform::set_lens(const datasource::FisheyeLens& first) {
  const auto rows = first.pack();
  std::copy(rows.begin(), rows.end(), lens.begin());
}

void PaneUniform::set_lens_pair(const datasource::LensPair& pair) {
  const auto rows = pair.pack();
  std::copy(rows.begin(), rows.end(), lens.begin());
}

void PaneUniform::set_user_rotation(double degrees) {
  // Written out because a float-to-integer cast of an out-of-range value is undefined.
  const double quarters = std::round(degrees / 90.0);
  std::uint32_t turns = 0;
  // Example: 450 degrees gives 5 quarters, stored as 90. Both -100, which gives -1, and NaN, which
  // fails both tests, give 0. Values at or past 2^32 - 1 saturate and give 270.
  if (quarters >= 4294967295.0) {
    turns = 4294967295u;
  } else if (quarters > 0) {
    turns = static_cast<std::uint32_t>(quarters);
  }
  rotation[0] = (turns % 4) * 90;
}

std::span<const std::uint8_t> PaneUniform::bytes() const {
  // This relies on the header's static_asserts, which pin the record's size and every offset to
  // the std140 block.
  return {reinterpret_cast<const std::uint8_t*>(this), sizeof(PaneUniform)};
}

std::span<const PaneUniformMember> pane_uniform_members() {
  // The reserved members are listed as well, so the comparison covers the padding slots too.
  static const PaneUniformMember members[] = {
      {"rect", offsetof(PaneUniform, rect)},
      {"pane_px", offsetof(PaneUniform, pane_px)},
      {"reserved_24", offsetof(PaneUniform, reserved_24)},
      {"reserved_32", offsetof(PaneUniform, reserved_32)},
      {"color_id", offsetof(PaneUniform, color_id)},
      {"projection", offsetof(PaneUniform, projection)},
      {"levelled", offsetof(PaneUniform, levelled)},
      {"reserved_48", offsetof(PaneUniform, reserved_48)},
      {"view", offsetof(PaneUniform, view)},
      {"lens", offsetof(PaneUniform, lens)},
      {"level", offsetof(PaneUniform, level)},
      {"uv_rect", offsetof(PaneUniform, uv_rect)},
      {"rotation", offsetof(PaneUniform, rotation)},
  };
  return members;
}

}  // namespace present
