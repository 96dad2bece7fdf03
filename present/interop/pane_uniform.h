#pragma once
// The per-pane parameters of the compositor shader: one std140 uniform block of 464 bytes whose
// layout the shader and this record share byte for byte. Bytes the shader never reads stay zero.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "datasource/geometry/level_rotation.h"
#include "datasource/sphere/lens.h"
#include "datasource/sphere/projection.h"

namespace present {

using Vec4f = std::array<float, 4>;
using UVec4 = std::array<std::uint32_t, 4>;

// How the shader casts a pane's view rays.
enum class ShaderProjection : std::uint32_t {
  Flat = 0,
  Equirectangular = 1,
  GoproEac = 2,  // over two video tracks
  Fisheye = 3,
  FisheyePair = 4,
};

// The code of a projection kind: flat, cube maps and dual hemispheres draw as the plain frame.
std::uint32_t projection_code(datasource::ProjectionKind kind);

struct PaneUniform {
  Vec4f rect{};                        // the quad in normalised device coordinates: x, y, width, height
  std::array<float, 2> pane_px{};      // the pane's size in framebuffer pixels
  std::array<std::uint32_t, 2> reserved_24{};
  std::uint32_t reserved_32 = 0;
  std::uint32_t color_id = 0;          // the frame's packed colour description
  std::uint32_t projection = 0;        // a ShaderProjection
  std::uint32_t levelled = 0;          // non-zero: every view ray is turned by `level`
  std::array<std::uint32_t, 16> reserved_48{};
  Vec4f view{};                        // yaw, pitch, vertical field of view (radians); w not read
  std::array<Vec4f, 16> lens{};        // rows 0-7 the first lens, 8-15 the second
  std::array<Vec4f, 3> level{};        // rotation rows from the displayed to the stored frame; w 0
  Vec4f uv_rect{};                     // left, top, width, height of the picture the quad shows
  UVec4 rotation{};                    // x: quarter turn in degrees clockwise

  // A pane that shows its whole picture flat: the quad fills the pane's viewport, view straight
  // ahead with a 90-degree field, no lens, identity levelling.
  static PaneUniform fresh(float pane_width, float pane_height, std::uint32_t color_id);

  // Projection code and view in degrees; the field of view is held to 30..120 (NaN gives 30).
  void set_view(std::uint32_t projection_code, float yaw, float pitch, float fov);
  // Turns every view ray by `rotation` (rows, from the displayed to the stored frame).
  void set_levelling(const datasource::LevelRotation& rotation);
  void set_lens(const datasource::FisheyeLens& lens);
  void set_lens_pair(const datasource::LensPair& pair);
  // The nearest quarter turn of `degrees` in 0..270 (NaN and negative values give 0).
  void set_user_rotation(double degrees);

  // The block as the shader reads it.
  std::span<const std::uint8_t> bytes() const;
};

inline constexpr std::size_t kPaneUniformSize = 464;
static_assert(sizeof(PaneUniform) == kPaneUniformSize);
static_assert(offsetof(PaneUniform, pane_px) == 16);
static_assert(offsetof(PaneUniform, reserved_24) == 24);
static_assert(offsetof(PaneUniform, reserved_32) == 32);
static_assert(offsetof(PaneUniform, color_id) == 36);
static_assert(offsetof(PaneUniform, projection) == 40);
static_assert(offsetof(PaneUniform, levelled) == 44);
static_assert(offsetof(PaneUniform, reserved_48) == 48);
static_assert(offsetof(PaneUniform, view) == 112);
static_assert(offsetof(PaneUniform, lens) == 128);
static_assert(offsetof(PaneUniform, level) == 384);
static_assert(offsetof(PaneUniform, uv_rect) == 432);
static_assert(offsetof(PaneUniform, rotation) == 448);

// Each member of the shader's block with the offset this record gives it (for checking a
// compiled pipeline against the record).
struct PaneUniformMember {
  const char* name;
  std::size_t offset;
};
std::span<const PaneUniformMember> pane_uniform_members();

}  // namespace present
