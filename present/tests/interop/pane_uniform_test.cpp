/*
 * Checks the uniform block a pane hands to its shader. fresh() fills the defaults, and the setters
 * convert view angles to radians and clamp them, snap rotation to quarter turns, and copy
 * levelling and lens rows. bytes() gives the 464-byte image of the block. Most tests start from
 * fresh(), call one setter and compare against the fresh defaults. projection_code maps projection
 * kinds to the shader's numeric codes, and several kinds share code 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "present/interop/pane_uniform.h"

namespace present {
namespace {

// Degrees-to-radians factor, pi/180 rounded to float. Angles are compared after multiplying by it
// because the uniform stores radians.
constexpr float kDeg = 0.017453292f;

TEST(PaneUniformTest, AFreshUniformShowsTheWholePictureFlat) {
  const PaneUniform u = PaneUniform::fresh(640, 360, 0x64);
  EXPECT_EQ(u.rect, (Vec4f{-1, -1, 2, 2}));
  EXPECT_EQ(u.pane_px, (std::array<float, 2>{640, 360}));
  EXPECT_EQ(u.color_id, 0x64u);
  EXPECT_EQ(u.projection, 0u);
  EXPECT_EQ(u.levelled, 0u);
  EXPECT_EQ(u.view[0], 0);
  EXPECT_EQ(u.view[1], 0);
  // The default field of view is 90 degrees, held in radians like the other view angles.
  EXPECT_FLOAT_EQ(u.view[2], 90 * kDeg);
  // Levelling starts as the 3x3 identity, each row padded to four floats with a trailing zero.
  EXPECT_EQ(u.level, (std::array<Vec4f, 3>{Vec4f{1, 0, 0, 0}, Vec4f{0, 1, 0, 0}, Vec4f{0, 0, 1, 0}}));
  EXPECT_EQ(u.uv_rect, (Vec4f{0, 0, 1, 1}));
  EXPECT_EQ(u.rotation, (UVec4{0, 0, 0, 0}));
  // The lens rows and every byte the shader does not read are zero.
  const auto bytes = u.bytes();
  // The loops below index fixed offsets into this image, so a change to its size or ordering must
  // move these ranges too.
  ASSERT_EQ(bytes.size(), 464u);
  for (std::size_t at = 128; at < 384; ++at) EXPECT_EQ(bytes[at], 0) << at;
  for (std::size_t at = 24; at < 36; ++at) EXPECT_EQ(bytes[at], 0) << at;
  for (std::size_t at = 48; at < 112; ++at) EXPECT_EQ(bytes[at], 0) << at;
}

TEST(PaneUniformTest, ViewIsInRadiansWithTheFieldOfViewHeldTo30To120Degrees) {
  struct Case {
    float fov, stored;
  };
  // Fields of view under 30 rise to 30 and those over 120 fall to 120, while the bounds themselves
  // pass through. A NaN field of view is stored as 30 instead of propagating into the shader.
  const Case cases[] = {{10, 30}, {170, 120}, {75, 75}, {30, 30}, {120, 120},
                        {std::numeric_limits<float>::quiet_NaN(), 30}};
  for (const Case& c : cases) {
    PaneUniform u = PaneUniform::fresh(1, 1, 0);
    // A sentinel in the fourth slot shows that set_view writes only the first three components.
    u.view[3] = 1.5f;
    u.set_view(3, 45, -20, c.fov);
    // set_view's first argument becomes the projection code.
    EXPECT_EQ(u.projection, 3u);
    EXPECT_FLOAT_EQ(u.view[0], 45 * kDeg);
    EXPECT_FLOAT_EQ(u.view[1], -20 * kDeg);
    EXPECT_FLOAT_EQ(u.view[2], c.stored * kDeg) << c.fov;
    EXPECT_EQ(u.view[3], 1.5f);  // not written
  }
}

TEST(PaneUniformTest, UserRotationSnapsToAQuarterTurn) {
  struct Case {
    double degrees;
    std::uint32_t turn;
  };
  // Angles go to the nearest quarter turn within one revolution: 44 gives 0 and 46 gives 90, 359
  // rounds up to 360 and wraps to 0, and 450 wraps to 90. Negative angles and NaN give 0 rather
  // than wrapping to 270.
  const Case cases[] = {
      {0, 0},      {90, 90},    {180, 180}, {270, 270}, {44, 0},   {46, 90},  {359, 0},
      {450, 90},   {-90, 0},    {1e300, 270},  // saturates at 4294967295, which is 3 quarter turns
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) {
    PaneUniform u = PaneUniform::fresh(1, 1, 0);
    u.set_user_rotation(c.degrees);
    EXPECT_EQ(u.rotation, (UVec4{c.turn, 0, 0, 0})) << c.degrees;
  }
}

TEST(PaneUniformTest, LevellingWritesTheRotationRows) {
  PaneUniform u = PaneUniform::fresh(1, 1, 0);
  // The nine values fill the three rows in row-major order, and the call also sets levelled to 1.
  u.set_levelling({0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9});
  EXPECT_EQ(u.levelled, 1u);
  EXPECT_EQ(u.level[0], (Vec4f{0.1f, 0.2f, 0.3f, 0}));
  EXPECT_EQ(u.level[1], (Vec4f{0.4f, 0.5f, 0.6f, 0}));
  EXPECT_EQ(u.level[2], (Vec4f{0.7f, 0.8f, 0.9f, 0}));
}

TEST(PaneUniformTest, LensRowsArePackedAsTheLensesPackThem) {
  datasource::FisheyeLens first;
  first.projection = datasource::EquidistantLaw{300, 95, 320, 330};
  datasource::FisheyeLens second;
  second.projection = datasource::MeiLaw{1.1, -0.1, 0.02, 0, 300, 301, 318, 322, 0.001, 0.002};
  PaneUniform u = PaneUniform::fresh(1, 1, 0);
  // One lens fills rows 0 to 7 as its pack() does and leaves rows 8 to 15 zero. A pair then
  // overwrites all 16 rows with the pair's pack().
  u.set_lens(first);
  const auto one = first.pack();
  for (std::size_t row = 0; row < 8; ++row) EXPECT_EQ(u.lens[row], one[row]) << row;
  for (std::size_t row = 8; row < 16; ++row) EXPECT_EQ(u.lens[row], Vec4f{}) << row;
  const datasource::LensPair pair{first, second};
  u.set_lens_pair(pair);
  const auto both = pair.pack();
  for (std::size_t row = 0; row < 16; ++row) EXPECT_EQ(u.lens[row], both[row]) << row;
}

TEST(PaneUniformTest, ProjectionCodes) {
  using K = datasource::ProjectionKind;
  // Cubemap and DualHemisphere share code 0 with Flat in this mapping, so the shader cannot tell
  // those three apart by this code.
  const std::pair<K, std::uint32_t> cases[] = {{K::Flat, 0},     {K::Equirectangular, 1}, {K::Cubemap, 0},
                                               {K::DualHemisphere, 0}, {K::GoproEac, 2},  {K::Fisheye, 3},
                                               {K::FisheyePair, 4}};
  for (const auto& [kind, code] : cases) EXPECT_EQ(projection_code(kind), code) << int(kind);
}

}  // namespace
}  // namespace present
