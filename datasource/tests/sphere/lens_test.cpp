/*
 * Tests the three lens laws (Mei, Kannala-Brandt and equidistant), which map unit directions to
 * pixels and back, and the helpers built on them. coverage_from_outline bisects for the angle at
 * which a law reaches an outline pixel, and lens_rotation turns a yaw, pitch and flag into a 3 × 3
 * rotation. FisheyeLens and LensPair pack lenses into rows of four floats. The law constants are
 * shared by several tests, and lens_of builds the lens that every packing test starts from, so its
 * fixed affine can be found in the packed rows.
 */
#include "datasource/sphere/lens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace datasource {
namespace {

using lens::Mat3;
using lens::Pixel;
using lens::Vec3;

// Degrees to radians. Every angle in these tests is written in degrees and converted through this
// factor.
constexpr double kDeg = std::numbers::pi / 180;

// Unit vector at polar angle theta from +z and azimuth phi from +x in the xy plane. For example,
// dir(90, 0) = (1, 0, 0) and dir(0, φ) = (0, 0, 1) for any φ. The length is always 1, so the
// vector can be fed straight to project.
Vec3 dir(double theta_deg, double phi_deg) {
  const double t = theta_deg * kDeg, p = phi_deg * kDeg;
  return {std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)};
}

// Laws in the ranges the cameras write.
const MeiLaw kMei{.xi = 1.62, .k1 = -0.21, .k2 = 0.09, .k3 = -0.012, .fx = 1180, .fy = 1183, .cx = 1512,
                  .cy = 1498, .p1 = 0.0007, .p2 = -0.0004};
// The higher coefficients shrink by roughly an order of magnitude each, so θd stays close to θ and
// keeps rising well past 90 degrees.
const KannalaBrandtLaw kKannalaBrandt{.k1 = 0.031, .k2 = -0.0052, .k3 = 0.0011, .k4 = -0.00009, .k5 = 0.000004,
                                      .fx = 1030, .fy = 1029, .cx = 1910, .cy = 1925};
// A disc of radius 1440 px centred in a 2880 × 2880 frame, whose rim is 95.5 degrees off the axis.
const EquidistantLaw kEquidistant{.radius = 1440, .half_angle = 95.5, .cx = 1440, .cy = 1440};

// Every direction from the axis out to each law's own max_theta, at five azimuths, must come back
// from unproject within 1e-9. Azimuths 181 and 300 put the pixel in the quadrants with negative y.
TEST(LensLaw, ProjectThenUnprojectReturnsTheDirection) {
  struct Case {
    std::string name;
    LensProjection law;
    double max_theta;  // degrees the law is exercised to
  };
  // The second Mei case names only xi and the intrinsics, so the distortion terms keep their
  // defaults. The equidistant law is pushed furthest, to 170 degrees.
  const Case cases[] = {
      {"mei", kMei, 100},
      {"mei-no-distortion", MeiLaw{.xi = 0.9, .fx = 700, .fy = 700, .cx = 960, .cy = 960}, 110},
      {"kannala-brandt", kKannalaBrandt, 120},
      {"equidistant", kEquidistant, 170},
  };
  for (const Case& c : cases) {
    for (double theta : {0.0, 0.5, 10.0, 45.0, 80.0, 90.0, c.max_theta}) {
      for (double phi : {0.0, 37.0, 90.0, 181.0, 300.0}) {
        const Vec3 v = dir(theta, phi);
        const auto p = lens::project(c.law, v);
        // ASSERT rather than EXPECT, so a missing pixel ends the test before *p is read.
        ASSERT_TRUE(p) << c.name << " θ=" << theta << " φ=" << phi;
        const auto back = lens::unproject(c.law, *p);
        ASSERT_TRUE(back) << c.name << " θ=" << theta << " φ=" << phi;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR((*back)[i], v[i], 1e-9) << c.name << " θ=" << theta << " φ=" << phi;
      }
    }
  }
}

// Mei with w = 0: r2 = u², and the radial factor is 1 + k1·r2 + k2·r2² + k3·r2³. The tangential
// terms reduce to 3·p2·r2 across and p1·r2 down, which the two expectations below spell out.
TEST(LensLaw, MeiFollowsItsFormulaAndHasNoPixelBehindTheMirrorPoint) {
  // Unit direction (0.6, 0, 0.8): d = 0.8 + 1.62, u = 0.6 / d, w = 0.
  const double d = 0.8 + kMei.xi, u = 0.6 / d, r2 = u * u;
  const double rad = 1 + kMei.k1 * r2 + kMei.k2 * r2 * r2 + kMei.k3 * r2 * r2 * r2;
  const auto p = lens::project(kMei, {0.6, 0, 0.8});
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->x, kMei.fx * (u * rad + kMei.p2 * 3 * r2) + kMei.cx, 1e-9);
  EXPECT_NEAR(p->y, kMei.fy * (kMei.p1 * r2) + kMei.cy, 1e-9);

  // With xi 0.5 the cut lies where cos θ = −0.5, that is at 120 degrees. At 121 degrees z + xi =
  // −0.515 + 0.5 = −0.015, which gives no pixel. At 119 degrees it is +0.015, which still
  // projects.
  const MeiLaw low{.xi = 0.5, .fx = 100, .fy = 100};
  EXPECT_FALSE(lens::project(low, dir(121, 0)));  // z + xi ≤ 1e-6
  EXPECT_TRUE(lens::project(low, dir(119, 0)));
}

// The optical axis images exactly to (cx, cy) for both laws.
TEST(LensLaw, AxisImagesToTheCentreAndKannalaBrandtReachesBeyondNinety) {
  EXPECT_EQ(lens::project(kKannalaBrandt, {0, 0, 1}), (Pixel{1910, 1925}));
  EXPECT_EQ(lens::project(kEquidistant, {0, 0, 1}), (Pixel{1440, 1440}));
  // Straight behind: s is 0, so the centre too; the law never fails.
  EXPECT_EQ(lens::project(kKannalaBrandt, {0, 0, -1}), (Pixel{1910, 1925}));
  // At 150 degrees and φ 0 the pixel lies to the right of the centre by fx · θd(150°).
  // Kannala-Brandt has no cut at 90 degrees.
  const auto far = lens::project(kKannalaBrandt, dir(150, 0));
  ASSERT_TRUE(far);
  EXPECT_NEAR(far->x - 1910, 1030 * lens::kannala_brandt_theta_d(kKannalaBrandt, 150 * kDeg), 1e-9);
}

// θd = θ + k1θ³ + k2θ⁵ + k3θ⁷ + k4θ⁹ + k5θ¹¹. It is written out here at θ = 0.7 with distinct
// coefficients, so a swapped term would show.
TEST(LensLaw, KannalaBrandtThetaDIsTheOddPolynomial) {
  const KannalaBrandtLaw k{.k1 = 0.1, .k2 = 0.2, .k3 = 0.3, .k4 = 0.4, .k5 = 0.5};
  const double t = 0.7, t2 = t * t;
  const double expected = t + 0.1 * t * t2 + 0.2 * t * t2 * t2 + 0.3 * std::pow(t, 7) + 0.4 * std::pow(t, 9) +
                          0.5 * std::pow(t, 11);
  EXPECT_NEAR(lens::kannala_brandt_theta_d(k, t), expected, 1e-12);
}

// Half the half-angle lands at half the radius, 720 px. φ 90 points along +y, so x stays at cx and
// y grows by 720.
TEST(LensLaw, EquidistantIsLinearInTheAngle) {
  const auto p = lens::project(kEquidistant, dir(95.5 / 2, 90));
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->x, 1440, 1e-9);
  EXPECT_NEAR(p->y, 1440 + 720, 1e-9);
}

// These numbers are written into the packed rows (slot [2][3] is 2 for Kannala-Brandt and 1 for
// equidistant), so changing them changes what the packed data means.
TEST(LensLaw, SelectorNumbersAreNotTheVariantOrder) {
  EXPECT_EQ(lens::selector(kMei), 0);
  EXPECT_EQ(lens::selector(kEquidistant), 1);
  EXPECT_EQ(lens::selector(kKannalaBrandt), 2);
}

// (1740, 1040) lies 300 px across and 400 px down from the centre, which is 500 px away. The last
// argument is the maximum angle in degrees, and the result is in degrees too.
TEST(CoverageFromOutline, BisectsToTheAngleWhereTheLawReachesThePoint) {
  // Equidistant: 1440 px at 95.5 degrees, so 500 px sits at 500 · 95.5 / 1440 degrees.
  const auto angle = lens::coverage_from_outline(kEquidistant, {1440 + 300, 1440 - 400}, 179);
  ASSERT_TRUE(angle);
  EXPECT_NEAR(*angle, 500 * 95.5 / 1440, 1e-12);

  // Kannala-Brandt: the angle whose image radius is the point's distance.
  const Pixel outline{1910 + 1030 * 1.6, 1925};
  const auto kb = lens::coverage_from_outline(kKannalaBrandt, outline, 179);
  ASSERT_TRUE(kb);
  EXPECT_NEAR(lens::kannala_brandt_theta_d(kKannalaBrandt, *kb * kDeg), 1.6, 1e-12);

  // A point at the centre is reached at once.
  const auto centre = lens::coverage_from_outline(kEquidistant, {1440, 1440}, 179);
  ASSERT_TRUE(centre);
  EXPECT_NEAR(*centre, 0, 1e-12);
}

TEST(CoverageFromOutline, NoResultWhenTheCurveTurnsOverHasNoPixelOrStopsShort) {
  // θd = θ − 0.3 θ³ peaks at θ = 1.054 rad, θd = 0.703: a point at 0.8 is never reached.
  const KannalaBrandtLaw turning{.k1 = -0.3, .fx = 1000, .fy = 1000};
  // 0.65 lies below the 0.703 peak and is found. 0.8 lies above it and is never reached.
  EXPECT_TRUE(lens::coverage_from_outline(turning, {650, 0}, 179));
  EXPECT_FALSE(lens::coverage_from_outline(turning, {800, 0}, 179));
  // A Mei law whose distortion turns the curve over at about 54 px.
  const MeiLaw folding{.xi = 1, .k1 = -0.5, .fx = 100, .fy = 100};
  // 40 px lies before the fold and 60 px beyond it.
  EXPECT_TRUE(lens::coverage_from_outline(folding, {0, 40}, 179));
  EXPECT_FALSE(lens::coverage_from_outline(folding, {0, 60}, 179));
  // Reached only beyond the maximum angle.
  EXPECT_FALSE(lens::coverage_from_outline(kEquidistant, {1440 + 1400, 1440}, 60));
}

// Compares cell by cell within 1e-12 and names the row and column that fail.
void expect_rows(const Mat3& m, const Mat3& expected) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[r][c], expected[r][c], 1e-12) << "row " << r << " col " << c;
  }
}

// Both the default orientation and a stated zero give diag(1, −1, 1), with y flipped. The third
// row is the viewing axis, as the yaw and pitch cases below show.
TEST(LensRotation, DefaultAxisStatedAnglesAndTurns) {
  const Mat3 identity_down{Vec3{1, 0, 0}, Vec3{0, -1, 0}, Vec3{0, 0, 1}};
  expect_rows(lens::lens_rotation({}), identity_down);
  expect_rows(lens::lens_rotation({0, 0, true}), identity_down);
  // Yaw 180 is a half turn that negates x and z and keeps the flipped y.
  EXPECT_NEAR(lens::lens_rotation({180, 0, true})[2][2], -1, 1e-12);
  expect_rows(lens::lens_rotation({180, 0, true}), Mat3{Vec3{-1, 0, 0}, Vec3{0, -1, 0}, Vec3{0, 0, -1}});
  // Yaw 90 looks left along -x; pitch 90 looks straight up.
  expect_rows(lens::lens_rotation({90, 0, true}), Mat3{Vec3{0, 0, 1}, Vec3{0, -1, 0}, Vec3{-1, 0, 0}});
  expect_rows(lens::lens_rotation({0, 90, true}), Mat3{Vec3{1, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 1, 0}});
}

// The affine is given in the order a, b, tx, c, d, ty. Packing puts a, b, c, d in row 3 and tx, ty
// in row 4, which is why 17 and 3 show up together.
FisheyeLens lens_of(LensProjection law, double coverage = 90) {
  FisheyeLens l;
  l.projection = law;
  l.coverage = {coverage, CoverageSource::OcclusionOutline};
  l.affine = {0.5, 0.01, 17, -0.02, 0.25, 3};
  return l;
}

// Eight rows of four floats. Row 0 holds xi (0 for laws without one), fx, fy and cx; for
// equidistant it holds px per degree, 0, 0 and cx. Row 1 holds cy and three distortion terms. Row
// 2 holds the last two terms, the cosine of the coverage cone and the selector. Rows 3 and 4 hold
// the affine, and rows 5 to 7 hold the rotation.
TEST(FisheyeLensPack, EverySlotOfEachLaw) {
  using Rows = FisheyeLens::Rows;
  const Rows mei = lens_of(kMei, 60).pack();
  const Rows expected_mei{{{1.62f, 1180, 1183, 1512},
                           {1498, -0.21f, 0.09f, -0.012f},
                           {0.0007f, -0.0004f, static_cast<float>(std::cos(60 * kDeg)), 0},
                           {0.5f, 0.01f, -0.02f, 0.25f},
                           {17, 3, 0, 0},
                           {1, 0, 0, 0},
                           {0, -1, 0, 0},
                           {0, 0, 1, 0}}};
  EXPECT_EQ(mei, expected_mei);
  // cos 60° = 0.5, checked with a float tolerance, since the exact comparison above depends on
  // rounding the same way.
  EXPECT_FLOAT_EQ(mei[2][2], 0.5f);

  // A coverage of 120 degrees still packs cos 90° ≈ 0 in slot [2][2].
  const Rows kb = lens_of(kKannalaBrandt, 120).pack();
  EXPECT_EQ(kb[0], (lens::Row{0, 1030, 1029, 1910}));
  EXPECT_EQ(kb[1], (lens::Row{1925, 0.031f, -0.0052f, 0.0011f}));
  EXPECT_EQ(kb[2][0], -0.00009f);
  EXPECT_EQ(kb[2][1], 0.000004f);
  EXPECT_NEAR(kb[2][2], 0, 1e-7);  // capped at 90 degrees
  EXPECT_EQ(kb[2][3], 2);

  const Rows eq = lens_of(kEquidistant).pack();
  // 1440 / 95.5 ≈ 15.08 px per degree.
  EXPECT_EQ(eq[0], (lens::Row{static_cast<float>(1440 / 95.5), 0, 0, 1440}));
  EXPECT_EQ(eq[1], (lens::Row{1440, 0, 0, 0}));
  EXPECT_EQ(eq[2][0], 0);
  EXPECT_EQ(eq[2][1], 0);
  EXPECT_EQ(eq[2][3], 1);
}

TEST(FisheyeLensPack, EdgeValuesStayFinite) {
  // Half-angle 0 packs radius / 1e-9 instead of dividing by zero.
  EXPECT_EQ(lens_of(EquidistantLaw{.radius = 2, .half_angle = 0}).pack()[0][0], 2e9f);
  // Beyond the range of a float: an infinity, not undefined behaviour.
  EXPECT_TRUE(std::isinf(lens_of(EquidistantLaw{.radius = 1e300, .half_angle = 1}).pack()[0][0]));
  // A NaN coverage packs the 90-degree cone.
  EXPECT_NEAR(lens_of(kMei, std::nan("")).pack()[2][2], 0, 1e-7);
  // Without a cone: -1.
  FisheyeLens l = lens_of(kMei, 30);
  // pack_block with false writes −1 in the cone slot whatever the coverage.
  EXPECT_EQ(l.pack_block(lens::lens_rotation({}), false)[2][2], -1);
}

// Two 8-row blocks. Block one carries the default rotation. Block two carries it with x and z
// negated, a half turn about y. Both cone slots hold −1 even with a coverage of 100. With
// identical lenses, the law and affine rows match across the blocks.
TEST(LensPairPack, SecondLensIsTurnedHalfAroundAndNeitherHasACone) {
  const LensPair pair{lens_of(kKannalaBrandt, 100), lens_of(kKannalaBrandt, 100)};
  const auto rows = pair.pack();
  EXPECT_EQ(rows[5], (lens::Row{1, 0, 0, 0}));
  EXPECT_EQ(rows[6], (lens::Row{0, -1, 0, 0}));
  EXPECT_EQ(rows[7], (lens::Row{0, 0, 1, 0}));
  EXPECT_EQ(rows[13], (lens::Row{-1, 0, 0, 0}));
  EXPECT_EQ(rows[14], (lens::Row{0, -1, 0, 0}));
  EXPECT_EQ(rows[15], (lens::Row{0, 0, -1, 0}));
  EXPECT_EQ(rows[2][2], -1);
  EXPECT_EQ(rows[10][2], -1);
  for (int i : {0, 1, 3, 4}) EXPECT_EQ(rows[i], rows[8 + i]);

  // Stated orientations: the second block is its own rotation with x and z negated.
  FisheyeLens second = lens_of(kMei);
  second.orientation = {30, 10, true};
  const auto stated = LensPair{lens_of(kMei), second}.pack();
  const Mat3 r = lens::lens_rotation(second.orientation);
  for (int i = 0; i < 3; ++i) {
    // Columns 0 and 2 of the stated rotation are negated, and column 1 is kept.
    EXPECT_EQ(stated[13 + i], (lens::Row{static_cast<float>(-r[i][0]), static_cast<float>(r[i][1]),
                                         static_cast<float>(-r[i][2]), 0}));
  }
}

// x = 0.5·1800 + 100 = 1000 and y = 0.5·1000 = 500, the frame centre. The tolerance is 2% of
// min(2000, 1000) = 20 px. (1840, 1040) maps to (1020, 520), which is exactly on the limit and
// passes. 1842 maps to 1021 and 958 maps to 479, both 21 off, and fail.
TEST(PrincipalPoint, LandsWithinTwoPercentOfTheSmallerDimension) {
  const LensAffine scale_half{0.5, 0, 100, 0, 0.5, 0};
  const CodedFrame frame{2000, 1000};  // tolerance 20 px around (1000, 500)
  EXPECT_TRUE(principal_point_lands(scale_half, 1800, 1000, frame));
  EXPECT_TRUE(principal_point_lands(scale_half, 1840, 1040, frame));   // exactly 20 off on both axes
  EXPECT_FALSE(principal_point_lands(scale_half, 1842, 1000, frame));  // 21 off across
  EXPECT_FALSE(principal_point_lands(scale_half, 1800, 958, frame));   // 21 off down
}

}  // namespace
}  // namespace datasource
