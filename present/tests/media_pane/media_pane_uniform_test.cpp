/*
 * Checks that media_pane_uniform packs a MediaPaneUniformInput into a PaneUniform. The packed
 * fields are a fixed full-pane rect, the pixel size and colour id, view angles in radians with the
 * aspect in the fourth view slot, the uv rectangle and turn, a projection code, lens rows and
 * level rows. Two helpers support the cases: one builds an equidistant fisheye lens, the other
 * tests whether a range of lens rows is all zero.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "present/media_pane/media_pane_uniform.h"

namespace present {
namespace {

using datasource::ProjectionKind;

// Only the radius varies between the lenses built here; the other three law values are the same
// for every lens.
datasource::FisheyeLens lens(double radius) {
  datasource::FisheyeLens l;
  l.projection = datasource::EquidistantLaw{radius, 95, 320, 330};
  return l;
}

// Returns true when every float in lens rows [from, to) is zero. Rows 0 to 8 belong to the first
// lens and rows 8 to 16 to the second, as the lens-row test reads them.
bool rows_zero(const PaneUniform& u, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    for (float v : u.lens[i]) {
      if (v != 0) return false;
    }
  }
  return true;
}

// A flat picture gets projection code 0 and no lens data. level[0] stays at (1, 0, 0, 0) when
// levelling is off.
TEST(MediaPaneUniform, FlatPictureWithFitAndTurn) {
  MediaPaneUniformInput input;
  input.picture_width_px = 800;
  input.picture_height_px = 450;
  input.color_id = 0x1234;
  input.aspect = 0.5625f;
  input.uv = {0.25f, 0, 0.5f, 1};
  input.turn = 270;
  input.view = {30, 10, 60};
  const PaneUniform u = media_pane_uniform(input);
  // The rect does not depend on the input: it always spans -1 to 1 on both axes.
  EXPECT_EQ(u.rect, (Vec4f{-1, -1, 2, 2}));
  EXPECT_EQ(u.pane_px, (std::array<float, 2>{800, 450}));
  EXPECT_EQ(u.color_id, 0x1234u);
  EXPECT_EQ(u.projection, 0u);
  EXPECT_EQ(u.levelled, 0u);
  // Angles arrive in degrees and leave in radians, for example 30 becomes 30π/180, about 0.5236.
  EXPECT_NEAR(u.view[0], 30 * M_PI / 180, 1e-6);
  EXPECT_NEAR(u.view[2], 60 * M_PI / 180, 1e-6);
  // The fourth view slot carries the picture aspect unchanged, not an angle.
  EXPECT_EQ(u.view[3], 0.5625f);
  EXPECT_EQ(u.uv_rect, (Vec4f{0.25f, 0, 0.5f, 1}));
  // The turn goes into the first rotation slot only; the other three stay zero.
  EXPECT_EQ(u.rotation, (UVec4{270, 0, 0, 0}));
  EXPECT_EQ(u.level[0], (Vec4f{1, 0, 0, 0}));
  EXPECT_TRUE(rows_zero(u, 0, 16));
  EXPECT_EQ(u.reserved_24, (std::array<std::uint32_t, 2>{0, 0}));
}

// Each case gives a declared kind, whether a second lens is supplied, the expected projection
// code, and whether each lens block should be filled. Cubemap and DualHemisphere share code 0 with
// flat pictures.
TEST(MediaPaneUniform, ProjectionCodesAndLensRows) {
  struct Case {
    ProjectionKind kind;
    bool second_lens;
    std::uint32_t code;
    bool first_rows, second_rows;
  };
  for (const Case& c : {
           Case{ProjectionKind::Equirectangular, true, 1, false, false},
           Case{ProjectionKind::Cubemap, false, 0, false, false},
           Case{ProjectionKind::DualHemisphere, false, 0, false, false},
           Case{ProjectionKind::GoproEac, true, 2, false, false},
           Case{ProjectionKind::Fisheye, false, 3, true, false},
           Case{ProjectionKind::Fisheye, true, 3, true, false},  // a single fisheye uses its first lens only
           Case{ProjectionKind::FisheyePair, true, 4, true, true},
       }) {
    MediaPaneUniformInput input;
    input.effective = c.kind;
    input.first_lens = lens(300);
    // The second lens gets radius 280, so its rows differ from the first lens's radius 300
    // whenever they are written.
    if (c.second_lens) input.second_lens = lens(280);
    const PaneUniform u = media_pane_uniform(input);
    // Tags a failure with the numeric kind, since one loop runs every case.
    SCOPED_TRACE(static_cast<int>(c.kind));
    EXPECT_EQ(u.projection, c.code);
    EXPECT_EQ(!rows_zero(u, 0, 8), c.first_rows);
    EXPECT_EQ(!rows_zero(u, 8, 16), c.second_rows);
  }
}

// The level rows and the levelled flag depend on both the levelled input and a present rotation;
// either one alone leaves the flag at 0.
TEST(MediaPaneUniform, LevelRowsOnlyWhenLevelledWithARotation) {
  // The nine values are read three per row. The checks below show each row padded with a zero into
  // a Vec4f: (0, -1, 0) becomes level[0] and (1, 0, 0) becomes level[1].
  const datasource::LevelRotation quarter{0, -1, 0, 1, 0, 0, 0, 0, 1};
  MediaPaneUniformInput input;
  input.effective = ProjectionKind::Equirectangular;
  input.level = quarter;
  EXPECT_EQ(media_pane_uniform(input).levelled, 0u);
  input.levelled = true;
  const PaneUniform u = media_pane_uniform(input);
  EXPECT_EQ(u.levelled, 1u);
  EXPECT_EQ(u.level[0], (Vec4f{0, -1, 0, 0}));
  EXPECT_EQ(u.level[1], (Vec4f{1, 0, 0, 0}));
  // Dropping the rotation while levelled stays true sends the flag back to 0.
  input.level.reset();
  EXPECT_EQ(media_pane_uniform(input).levelled, 0u);
}

}  // namespace
}  // namespace present
