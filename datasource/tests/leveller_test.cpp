/*
 * Exercises Leveller, which holds a recording's gravity samples together with a camera model, body
 * axes and their provenance. gravity_at returns the sample nearest a time, mapped from sensor axes
 * into body axes and normalised. rms_spread_deg and describe summarise the samples. from_streams
 * and from_file build a Leveller, recognising the camera from the device name and the source from
 * the file's telemetry. The last test writes a rolling GoPro MAX recording, reads it back through
 * from_file and feeds gravity_at into a LevelState frame by frame.
 */
#include "datasource/geometry/leveller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "datasource/geometry/level_rotation.h"
#include "datasource/tests/support/orientation_builder.h"
#include "datasource/tests/temp_folder.h"

namespace datasource {
namespace {
namespace leveller_test {

using namespace datasource::testing;

constexpr double kDegree = std::numbers::pi / 180;

// The source is left at its default, which describe prints as gopro-gpmf.
OrientationStreams gravity_streams(std::vector<GravitySample> samples, std::optional<std::string> device = {}) {
  OrientationStreams streams;
  streams.gravity = std::move(samples);
  streams.device_name = std::move(device);
  return streams;
}

// The default BodyAxes print as +X+Y+Z, so gravity comes back as the sample itself, normalised.
Leveller identity_leveller(std::vector<GravitySample> samples) {
  return Leveller(gravity_streams(std::move(samples)), CameraModel::Unknown,
                  {BodyAxes{}, LevelProvenance::Unmeasured});
}

double degrees_between(const Vec3& a, const Vec3& b) {
  return std::acos(std::clamp(dot(normalised(a), normalised(b)), -1.0, 1.0)) / kDegree;
}

TEST(Leveller, GravityAtPicksTheNearestSample) {
  const auto leveller = identity_leveller({{1.0, {1, 0, 0}}, {2.0, {0, 1, 0}}, {3.0, {0, 0, 1}}});
  struct Case {
    double time;
    Vec3 gravity;
  };
  // Ties go to the earlier sample: 1.5 is equally far from 1 and 2 and returns the first. Times
  // outside the range clamp to the end samples, and no samples give nullopt.
  const std::vector<Case> cases = {
      {-5, {1, 0, 0}},    // before the first sample
      {1.0, {1, 0, 0}},
      {1.5, {1, 0, 0}},   // halfway: the earlier sample
      {1.51, {0, 1, 0}},
      {2.0, {0, 1, 0}},
      {2.49, {0, 1, 0}},
      {9, {0, 0, 1}},     // after the last
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    EXPECT_EQ(leveller.gravity_at(c.time), c.gravity);
  }
  EXPECT_EQ(identity_leveller({}).gravity_at(1), std::nullopt);
}

TEST(Leveller, GravityIsMappedThroughTheBodyAxesAndNormalised) {
  const Leveller leveller(gravity_streams({{0, {0.6f, 0, 0.8f}}}), CameraModel::Max,
                          {*BodyAxes::parse("-X-Z-Y"), LevelProvenance::MeasuredTwoAttitudes});
  // With -X-Z-Y the body vector is (-sensor x, -sensor z, -sensor y), so (0.6, 0, 0.8) becomes
  // (-0.6, -0.8, -0), which already has length 1. The 1e-7 tolerance allows for the float inputs.
  const auto g = leveller.gravity_at(0);
  ASSERT_TRUE(g);
  EXPECT_NEAR(g->x, -0.6, 1e-7);
  EXPECT_NEAR(g->y, -0.8, 1e-7);
  // -0 compares equal to 0.
  EXPECT_EQ(g->z, 0);
  EXPECT_NEAR(length(*g), 1, 1e-15);
}

TEST(Leveller, RmsSpread) {
  const float s = static_cast<float>(std::sin(10 * kDegree)), c = static_cast<float>(std::cos(10 * kDegree));
  // Two readings 10 degrees either side of straight down average to straight down, with an rms
  // deviation of 10. The inputs are floats, hence the 1e-4 tolerance.
  EXPECT_NEAR(*identity_leveller({{0, {0, -1, 0}}, {1, {0, -1, 0}}}).rms_spread_deg(), 0, 1e-3);
  EXPECT_NEAR(*identity_leveller({{0, {s, -c, 0}}, {1, {-s, -c, 0}}}).rms_spread_deg(), 10, 1e-4);
  // Opposite readings cancel, leaving no mean direction to measure from, so there is no spread,
  // just as with no samples.
  EXPECT_EQ(identity_leveller({{0, {0, -1, 0}}, {1, {0, 1, 0}}}).rms_spread_deg(), std::nullopt);
  EXPECT_EQ(identity_leveller({}).rms_spread_deg(), std::nullopt);
}

TEST(Leveller, Describe) {
  const Leveller max(gravity_streams({{0, {0, -1, 0}}, {1, {0, -1, 0}}}, "GoPro \"Max\" \\ 1"), CameraModel::Max,
                     {*BodyAxes::parse("-X-Z-Y"), LevelProvenance::MeasuredTwoAttitudes});
  // The device name is quoted with its quotes and backslashes escaped, and the spread is printed
  // to one decimal.
  EXPECT_EQ(max.describe(),
            "gravity 2 samples (gopro-gpmf), model max via device \"GoPro \\\"Max\\\" \\\\ 1\", body axes -X-Z-Y "
            "[measured against pixels at two attitudes], rms spread 0.0 deg");
  // Opposite samples cancel out: no mean direction, no spread.
  OrientationStreams opposite = gravity_streams({{0, {0, -1, 0}}, {1, {0, 1, 0}}});
  // Setting the source changes the tag to insta360-trailer. A missing device name prints as -, and
  // the missing spread prints as NaN.
  opposite.source = GravitySource::Insta360Trailer;
  const Leveller x4(opposite, CameraModel::X4, {BodyAxes{}, LevelProvenance::Unmeasured});
  EXPECT_EQ(x4.describe(),
            "gravity 2 samples (insta360-trailer), model x4 via device \"-\", body axes +X+Y+Z "
            "[UNMEASURED placeholder (identity)], rms spread NaN deg");
}

TEST(Leveller, FromStreamsRecognisesTheCamera) {
  // No gravity samples give no leveller at all.
  EXPECT_EQ(Leveller::from_streams(gravity_streams({})), nullptr);
  // The model is recognised from the device name and carries its provenance. Without a name, a
  // leveller is still built, with CameraModel::Unknown.
  const auto rs = Leveller::from_streams(gravity_streams({{0, {0, -1, 0}}}, "Insta360 ONE RS"));
  ASSERT_NE(rs, nullptr);
  EXPECT_EQ(rs->camera_model(), CameraModel::OneRs);
  EXPECT_EQ(rs->provenance(), LevelProvenance::MeasuredOneAttitude);
  const auto unnamed = Leveller::from_streams(gravity_streams({{0, {0, -1, 0}}}));
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(unnamed->camera_model(), CameraModel::Unknown);
}

class LevellerFile : public ::testing::Test {
 protected:
  std::filesystem::path write(const Bytes& bytes) { return folder_.write("clip.mp4", as_file(bytes)); }
  test_support::TempFolder folder_;
};

// Wraps a stream body in STRM inside DEVC, the nesting every GoPro case here uses.
Bytes stream(const Bytes& body) { return gpmf_nest("DEVC", gpmf_nest("STRM", body)); }

TEST_F(LevellerFile, Sources) {
  const Bytes imu = imu_block(imu_compact(steady_readings(32, 0, 1000, 0, -1000, 0)));
  const Bytes movie_without_telemetry = concat(ftyp(), box("moov", mvhd_v0(0, 0, 1000, 0)));
  // This GRAV stream is built by i16_stream with type 'f'. In the case below it gives no gravity,
  // so the Insta360 trailer after that movie is used.
  const Bytes float_grav = stream(concat(dvnm("GoPro Max"), i16_stream("GRAV", {{0, -1}}, 6, 'f')));
  struct Case {
    const char* what;
    Bytes file;
    std::optional<GravitySource> source;
  };
  const std::vector<Case> cases = {
      {"GoPro gravity", gopro_movie({stream(concat(dvnm("GoPro Max"), grav({{0, -1, 0}})))}, 1000, 1000),
       GravitySource::GoproGpmf},
      {"GoPro orientation without gravity", gopro_movie({stream(cori({{1, 0, 0, 0}}))}, 1000, 1000), std::nullopt},
      {"an Insta360 movie", concat(movie_without_telemetry, insta_trailer(imu, "Insta360 X4")),
       GravitySource::Insta360Trailer},
      // A file that is no movie at all is not searched for a trailer.
      {"a trailer after no movie", concat(Bytes(100, 0), insta_trailer(imu)), std::nullopt},
      {"empty GoPro streams, then the trailer", concat(gopro_movie({float_grav}, 1000, 1000), insta_trailer(imu)),
       GravitySource::Insta360Trailer},
      {"neither", Bytes(100, 0), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto leveller = Leveller::from_file(write(c.file));
    // A leveller exists exactly when the case names a source, and its source must match. A file
    // without usable gravity gives nullptr, and so does a missing file.
    ASSERT_EQ(leveller != nullptr, c.source.has_value());
    if (leveller) {
      EXPECT_EQ(leveller->source(), *c.source);
    }
  }
  EXPECT_EQ(Leveller::from_file(folder_.path() / "missing.mp4"), nullptr);
}

// A camera that holds a roll of +20 degrees, turns to -20 degrees over two seconds, holds,
// and turns back, recorded as GoPro telemetry with the MAX's sensor axes. Played at 30 frames
// a second through a pane's damped state, the levelled horizon settles within half a degree.
double roll_degrees(double t) {
  const double period = 20;  // 8 s hold, 2 s turn, 8 s hold, 2 s turn
  const double phase = std::fmod(t, period);
  if (phase < 8) return 20;
  // During the turn, roll falls linearly by 40 degrees over 2 s; at phase 9 it is 20 - 40 * 1 / 2
  // = 0.
  if (phase < 10) return 20 - 40 * (phase - 8) / 2;
  if (phase < 18) return -20;
  // The return turn rises again: phase 19 gives 0, and at phase 20 the cycle wraps to the +20
  // hold.
  return -20 + 40 * (phase - 18) / 2;
}

Vec3 body_gravity(double t) {
  const double roll = roll_degrees(t) * kDegree;
  // Roll about body z tilts gravity sideways; at 20 degrees it is (0.342, -0.940, 0).
  return {std::sin(roll), -std::cos(roll), 0};
}

TEST_F(LevellerFile, RollingCameraIsLevelledOnceTheDampingSettles) {
  constexpr int kRate = 60;       // gravity readings a second
  constexpr int kSeconds = 40;    // one telemetry sample a second
  // Readings are stored as int16 counts of 1/8192, so 1 becomes 8192, and each stream carries the
  // same scale through scal_s.
  constexpr double kScale = 8192;
  std::vector<Bytes> samples;
  for (int second = 0; second < kSeconds; ++second) {
    std::vector<std::vector<std::int16_t>> readings;
    for (int j = 0; j < kRate; ++j) {
      // Each reading is taken at the centre of its sixtieth of a second.
      const Vec3 b = body_gravity(second + (j + 0.5) / kRate);
      // The MAX's body axes are -X-Z-Y: sensor = (-body x, -body z, -body y).
      const auto q = [](double v) { return static_cast<std::int16_t>(std::lround(v * kScale)); };
      readings.push_back({q(-b.x), q(-b.z), q(-b.y)});
    }
    // The device name makes from_file recognise the MAX, asserted below, which is what maps these
    // sensor-order readings back to body gravity.
    samples.push_back(gpmf_nest("DEVC", dvnm("GoPro Max"),
                                gpmf_nest("STRM", scal_s(static_cast<std::int16_t>(kScale)), grav(readings))));
  }
  const auto leveller = Leveller::from_file(write(gopro_movie(samples, 1000, 1000)));
  ASSERT_NE(leveller, nullptr);
  ASSERT_EQ(leveller->camera_model(), CameraModel::Max);

  LevelState state;
  double worst_settled = 0, worst_turning = 0;
  for (int frame = 0; frame < kSeconds * 30; ++frame) {
    const double t = frame / 30.0;
    // The nearest reading lies at most 1/120 s from t.
    const auto gravity = leveller->gravity_at(t);
    ASSERT_TRUE(gravity);
    // One update per frame with tau 1 s, as at 30 fps playback.
    const LevelRotation r = state.update(t, *gravity, 1.0);
    // The levelling rotation carries straight down onto where gravity pulled.
    const double error = degrees_between(rotate(r, kGravityDown), body_gravity(t));
    const double phase = std::fmod(t, 20.0);
    // The first hold counts from t = 0, since the first update takes gravity undamped. Later holds
    // count from 6 s after their turn ended, six time constants, when e^-6 of the 40-degree turn
    // (about 0.1 degrees) remains.
    const bool settled = phase < 8 ? t < 8 || phase >= 6 : phase >= 16 && phase < 18;
    if (settled) worst_settled = std::max(worst_settled, error);
    else worst_turning = std::max(worst_turning, error);
  }
  EXPECT_LT(worst_settled, 0.5);
  // The damping is real: right after a turn the picture is still catching up.
  EXPECT_GT(worst_turning, 5.0);
}

}  // namespace leveller_test
}  // namespace
}  // namespace datasource
