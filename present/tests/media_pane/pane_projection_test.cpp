/*
 * Checks the projection rules for a pane. effective_projection downgrades a declared kind to what
 * has arrived so far. A ProjectionSource holds the kind and three flags, in order: second track
 * present, first lens present, second lens present. is_sphere_projection classifies the kind that
 * results. The file also checks when a file rotation applies and how it reduces to a quarter turn,
 * how the levelling decision combines sphere, camera data, horizon mode and override, and the
 * level rotation taken from a damped gravity state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "datasource/geometry/level_env.h"
#include "present/media_pane/pane_projection.h"

namespace present {
namespace {

using datasource::ProjectionKind;
using K = ProjectionKind;

// The sphere kinds are Equirectangular, GoproEac, Fisheye and FisheyePair; Cubemap and
// DualHemisphere draw as non-spheres. A fisheye without its first lens falls all the way to Flat,
// even when a second track and a second lens are present.
TEST(EffectiveProjection, FallsBackUntilWhatItNeedsHasArrived) {
  struct Case {
    ProjectionSource source;
    ProjectionKind effective;
    bool sphere;
  };
  for (const Case& c : {
           Case{{K::Flat, false, false, false}, K::Flat, false},
           Case{{K::Equirectangular, false, false, false}, K::Equirectangular, true},
           Case{{K::Cubemap, true, true, true}, K::Cubemap, false},
           Case{{K::DualHemisphere, true, false, false}, K::DualHemisphere, false},
           // GoPro EAC draws flat until its second track's planes arrive.
           Case{{K::GoproEac, false, false, false}, K::Flat, false},
           Case{{K::GoproEac, true, false, false}, K::GoproEac, true},
           Case{{K::Fisheye, false, true, false}, K::Fisheye, true},
           Case{{K::Fisheye, false, false, false}, K::Flat, false},
           // A pair without its second track or second lens is one fisheye.
           Case{{K::FisheyePair, true, true, false}, K::Fisheye, true},
           Case{{K::FisheyePair, false, true, true}, K::Fisheye, true},
           Case{{K::FisheyePair, true, true, true}, K::FisheyePair, true},
           Case{{K::FisheyePair, true, false, true}, K::Flat, false},
       }) {
    // Tags a failure with the numeric declared kind.
    SCOPED_TRACE(static_cast<int>(c.source.kind));
    EXPECT_EQ(effective_projection(c.source), c.effective);
    EXPECT_EQ(is_sphere_projection(effective_projection(c.source)), c.sphere);
  }
}

// The sphere kinds ignore the file's rotation. quarter_turn_of_rotation maps no value or NaN to 0
// and -90 to 270. 400 and 460 reduce modulo 360 to 40 and 100, which give 0 and 90.
TEST(FileRotation, AppliesOnlyToPicturesThatAreNotSpheres) {
  for (K kind : {K::Flat, K::Cubemap, K::DualHemisphere}) EXPECT_TRUE(file_rotation_applies(kind));
  for (K kind : {K::Equirectangular, K::GoproEac, K::Fisheye, K::FisheyePair}) EXPECT_FALSE(file_rotation_applies(kind));
  EXPECT_EQ(quarter_turn_of_rotation(std::nullopt), 0u);
  EXPECT_EQ(quarter_turn_of_rotation(90.0), 90u);
  EXPECT_EQ(quarter_turn_of_rotation(-90.0), 270u);
  EXPECT_EQ(quarter_turn_of_rotation(400.0), 0u);
  EXPECT_EQ(quarter_turn_of_rotation(460.0), 90u);
  EXPECT_EQ(quarter_turn_of_rotation(std::numeric_limits<double>::quiet_NaN()), 0u);
}

TEST(PaneLevelling, TheCameraHorizonOrAFlatPictureIsNeverLevelled) {
  // Camera data whose provenance is two measured attitudes, from an unknown camera model.
  const datasource::CameraLevellingInfo measured{datasource::LevelProvenance::MeasuredTwoAttitudes, datasource::CameraModel::Unknown};
  // These cases are for a run without the environment's override.
  ASSERT_FALSE(datasource::read_level_override()) << "TAVIO_RS_LEVEL is set";
  // forced plays the role of the environment override. Those cases call resolve_levelling directly
  // and pass no camera data for a non-sphere, because pane_levelling_decision takes no override
  // argument.
  struct Case {
    bool sphere;
    std::optional<datasource::CameraLevellingInfo> camera;
    HorizonMode horizon;
    std::optional<bool> forced;
    bool levelled;
  };
  for (const Case& c : {
           // Unset and Gravity level a sphere that has camera data; Camera does not. A forced
           // value overrides the horizon mode both ways, and missing camera data never levels.
           Case{true, measured, HorizonMode::Unset, std::nullopt, true},
           Case{true, measured, HorizonMode::Gravity, std::nullopt, true},
           Case{true, measured, HorizonMode::Camera, std::nullopt, false},
           Case{true, measured, HorizonMode::Camera, true, true},  // the override forces it on
           Case{true, measured, HorizonMode::Gravity, false, false},
           Case{false, measured, HorizonMode::Gravity, std::nullopt, false},  // not a sphere: no data
           Case{true, std::nullopt, HorizonMode::Gravity, std::nullopt, false},
       }) {
    // The override is the environment's, read once a process: with one, the pane's choice
    // goes to the same rule with the override given.
    const auto decision =
        c.forced ? datasource::resolve_levelling(horizon_choice(c.horizon), c.sphere ? c.camera : std::nullopt, c.forced)
                 : pane_levelling_decision(c.sphere, c.camera, c.horizon);
    // The failure message shows the sphere flag, the horizon mode number, and the forced value or
    // -1 when there is none.
    EXPECT_EQ(levels_horizon(decision), c.levelled)
        << c.sphere << " " << int(c.horizon) << " " << (c.forced ? int(*c.forced) : -1);
  }
  // Without data the availability code names the missing gravity.
  EXPECT_EQ(pane_levelling_decision(false, measured, HorizonMode::Unset).fallback,
            datasource::kFallbackNoGravity);
  // With a sphere and camera data, no fallback is reported.
  EXPECT_EQ(pane_levelling_decision(true, measured, HorizonMode::Unset).fallback,
            datasource::kFallbackNone);
}

// pane_level_rotation returns nothing unless both flags are true. With both true, it returns the
// identity until the state has damped gravity.
TEST(PaneLevelRotation, FromTheDampedGravityOfASpherePicture) {
  datasource::LevelState state;
  EXPECT_FALSE(pane_level_rotation(false, true, state));
  EXPECT_FALSE(pane_level_rotation(true, false, state));
  // No damped gravity yet: the identity.
  EXPECT_EQ(pane_level_rotation(true, true, state), datasource::kIdentityRotation);
  // One update with gravity along +x. The returned rotation then carries kGravityDown onto that
  // direction, so the rotated x is 1 and y is 0.
  state.update(1.0, datasource::Vec3{1, 0, 0}, 0.2);
  const auto rotation = pane_level_rotation(true, true, state);
  ASSERT_TRUE(rotation);
  const datasource::Vec3 down = datasource::rotate(*rotation, datasource::kGravityDown);
  EXPECT_NEAR(down.x, 1.0, 1e-9);
  EXPECT_NEAR(down.y, 0.0, 1e-9);
}

// The same fallback rules written as plain fields. Failures print the projection word and the
// three flags.
TEST(EffectiveProjection, FallsBackToWhatTheFramesAndLensesAllow) {
  struct Case {
    ProjectionKind kind;
    bool second, lens, lens2;
    ProjectionKind drawn;
  };
  const Case cases[] = {
      {ProjectionKind::Equirectangular, false, false, false, ProjectionKind::Equirectangular},
      {ProjectionKind::Cubemap, false, false, false, ProjectionKind::Cubemap},
      {ProjectionKind::GoproEac, true, false, false, ProjectionKind::GoproEac},
      {ProjectionKind::GoproEac, false, false, false, ProjectionKind::Flat},
      {ProjectionKind::Fisheye, false, true, false, ProjectionKind::Fisheye},
      {ProjectionKind::Fisheye, false, false, false, ProjectionKind::Flat},
      {ProjectionKind::FisheyePair, true, true, true, ProjectionKind::FisheyePair},
      {ProjectionKind::FisheyePair, false, true, true, ProjectionKind::Fisheye},  // no second picture
      {ProjectionKind::FisheyePair, true, true, false, ProjectionKind::Fisheye},  // no second lens
      {ProjectionKind::FisheyePair, true, false, true, ProjectionKind::Flat},
  };
  for (const Case& c : cases) {
    // The braces fill ProjectionSource in field order: kind, second track, first lens, second
    // lens.
    EXPECT_EQ(effective_projection({c.kind, c.second, c.lens, c.lens2}), c.drawn)
        << datasource::projection_word(c.kind) << " " << c.second << c.lens << c.lens2;
  }
}

}  // namespace
}  // namespace present
