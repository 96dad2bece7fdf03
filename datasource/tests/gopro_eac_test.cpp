/*
 * Tests reading GoPro projection settings (PRJT and PMOD) and geometry calibration angles from the
 * GPMF stream inside a moov payload's first udta. It also tests `check_eac_layout`, which accepts
 * a PMOD layout only when it fits the frame. The readers walk GPMF elements in order, so later
 * elements replace earlier ones, and a malformed element ends the walk without discarding what
 * came before. The layout check derives the face size and margin from the three PMOD values.
 */
#include "datasource/sphere/gopro_eac.h"

#include <limits>

#include <gtest/gtest.h>

#include "datasource/tests/support/sphere_builder.h"

namespace datasource {
namespace {

using namespace datasource::testing;

// A moov payload whose udta holds a GPMF box with the stream.
template <class... Parts>
Bytes moov_with_gpmf(const Parts&... parts) {
  // A version-0 mvhd followed by a udta whose GPMF box holds the given elements.
  return concat(mvhd_v0(0, 0, 600, 600), gpmf_udta(parts...));
}

// The PMOD of a 4096 × 1344 GoPro EAC stream: face 1344 (= P1 − 2·P0) at x = 16, 1376 and 2736.
GpmfProjectionSettings max_settings() { return GpmfProjectionSettings{"EACO", {8, 1360, 1376}}; }

TEST(GpmfPmod, ReadsProjectionAndLayoutFromNestedSettings) {
  // The PRJT value is padded with blanks, and it comes back trimmed to "EACO".
  const Bytes moov = moov_with_gpmf(gpmf_nest("DEVC", gpmf_text("DVNM", "Global Settings"), prjt(" EACO "),
                                              pmod(8, 1360, 1376)));
  auto settings = read_gpmf_pmod(moov);
  ASSERT_TRUE(settings.has_value());
  EXPECT_EQ(settings->prjt, "EACO");
  EXPECT_TRUE(settings->is_eac());
  EXPECT_EQ(settings->pmod, (std::array<std::uint32_t, 3>{8, 1360, 1376}));
}

TEST(GpmfPmod, LaterElementsReplaceEarlierOnesAndShortPmodIsIgnored) {
  // The nested DEVC comes later, so its PRJT and PMOD replace the top-level ones. The final PMOD
  // has only two values and is dropped without clearing the earlier three.
  const Bytes moov = moov_with_gpmf(prjt("EACO"), pmod(1, 2, 3), gpmf_nest("DEVC", prjt("GEOC"), pmod(4, 5, 6)),
                                    gpmf_raw("PMOD", 'L', 4, 2, Be().u32(9).u32(9)));
  auto settings = read_gpmf_pmod(moov);
  ASSERT_TRUE(settings.has_value());
  EXPECT_EQ(settings->prjt, "GEOC");
  EXPECT_FALSE(settings->is_eac());
  EXPECT_EQ(settings->pmod, (std::array<std::uint32_t, 3>{4, 5, 6}));
}

TEST(GpmfPmod, FailsWithoutPmodOrWithoutTheBoxes) {
  // PRJT alone is not enough, because a PMOD is required for a result.
  EXPECT_FALSE(read_gpmf_pmod(moov_with_gpmf(prjt("EACO"))).has_value());
  EXPECT_FALSE(read_gpmf_pmod(concat(mvhd_v0(0, 0, 600, 600))).has_value());
  // A udta holding only a meta box has no GPMF stream.
  EXPECT_FALSE(read_gpmf_pmod(concat(box("udta", box("meta")))).has_value());
  // Only the first udta is read.
  EXPECT_FALSE(read_gpmf_pmod(concat(box("udta"), gpmf_udta(pmod(1, 2, 3)))).has_value());
}

TEST(GpmfPmod, MalformedElementKeepsWhatCameBefore) {
  // JUNK claims 200 × 200 bytes but holds one, so the walk stops there. The later pmod(1, 1, 1) is
  // never reached, while the PMOD and PRJT before it stay.
  const Bytes moov = moov_with_gpmf(pmod(8, 1360, 1376), prjt("EACO"), gpmf_raw("JUNK", 'c', 200, 200, Be().str("x")),
                                    pmod(1, 1, 1));
  auto settings = read_gpmf_pmod(moov);
  ASSERT_TRUE(settings.has_value());
  EXPECT_EQ(settings->pmod, (std::array<std::uint32_t, 3>{8, 1360, 1376}));
  EXPECT_EQ(settings->prjt, "EACO");
}

// One row of the layout table: the PMOD values, the frame size, and whether the layout should be
// accepted.
struct LayoutCase {
  const char* name;
  std::array<std::uint32_t, 3> pmod;
  std::uint32_t width, height;
  bool accepted;
};

TEST(EacLayoutCheck, FaceMustMatchTheHeightAndTheStripTheWidth) {
  // The face is P1 − 2·P0 (1360 − 16 = 1344) and the strip is 2·P2 + face (2·1376 + 1344 = 4096).
  // Both must be within one pixel of the frame height and width, in either direction. A P2 of 1378
  // gives a 4100 strip and fails. A P0 of 1000 gives a negative face.
  const LayoutCase cases[] = {
      {"matching 4096 × 1344", {8, 1360, 1376}, 4096, 1344, true},
      {"face 1344 on a 1920-high frame", {8, 1360, 1376}, 4096, 1920, false},
      {"strip 4100 on a 4096-wide frame", {8, 1360, 1378}, 4096, 1344, false},
      {"one pixel off in both", {8, 1360, 1376}, 4097, 1345, true},
      {"one pixel off the other way", {8, 1360, 1376}, 4095, 1343, true},
      {"two pixels off in height", {8, 1360, 1376}, 4096, 1342, false},
      {"face from a P0 larger than half P1", {1000, 1360, 1376}, 4096, 1344, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(check_eac_layout({"EACO", c.pmod}, 0, c.width, c.height, std::nullopt).has_value(), c.accepted)
        << c.name;
}

TEST(EacLayoutCheck, MarginIsHalfTheGapUnlessGiven) {
  // With no margin given, the margin is the width left over by three faces shared four ways: (4096
  // − 3·1344) / 4 = 16.
  auto layout = check_eac_layout(max_settings(), 0, 4096, 1344, std::nullopt);
  ASSERT_TRUE(layout.has_value());
  EXPECT_EQ(layout->face, 1344.0);
  EXPECT_EQ(layout->margin, 16.0);
  EXPECT_EQ(layout->margin, (4096.0 - 3 * 1344.0) / 4);
  // A margin passed in replaces the derived one, and the track index is carried through as given.
  auto given = check_eac_layout(max_settings(), 1, 4096, 1344, 20.0);
  ASSERT_TRUE(given.has_value());
  EXPECT_EQ(given->track, 1u);
  EXPECT_EQ(given->margin, 20.0);
}

// Builds a DEVC named `name` whose nested STRM holds ANGX and ANGY, plus ANGZ unless `with_angz`
// is false.
Bytes calibration_device(std::string_view name, bool with_angz = true) {
  Bytes angles = concat(gpmf_angle("ANGX", 0.5), gpmf_angle("ANGY", -179.25));
  if (with_angz) angles = concat(angles, gpmf_angle("ANGZ", 1.5));
  return gpmf_nest("DEVC", gpmf_text("DVNM", name), gpmf_nest("STRM", angles));
}

TEST(GeometryCalibrationsRead, AnglesOfTheCalibrationDevice) {
  const auto calibrations =
      read_geometry_calibrations(moov_with_gpmf(calibration_device("Camera Geometry Calibrations v2")));
  ASSERT_TRUE(calibrations.has_value());
  EXPECT_EQ(*calibrations, (GeometryCalibrations{0.5, -179.25, 1.5}));
}

TEST(GeometryCalibrationsRead, NeedsAllThreeFiniteAnglesInsideTheDevice) {
  // Without ANGZ there is no result, even under a matching device name.
  EXPECT_FALSE(read_geometry_calibrations(moov_with_gpmf(calibration_device("Geometry Calibrations", false))));
  // A device named "Geometry" alone does not count as the calibration device.
  EXPECT_FALSE(read_geometry_calibrations(moov_with_gpmf(calibration_device("Geometry", true))));
  // An infinite ANGZ is rejected just as a missing one is.
  EXPECT_FALSE(read_geometry_calibrations(moov_with_gpmf(gpmf_nest(
      "DEVC", gpmf_text("DVNM", "Geometry Calibrations"), gpmf_angle("ANGX", 0), gpmf_angle("ANGY", 180),
      gpmf_angle("ANGZ", std::numeric_limits<double>::infinity())))));
  // An angle shorter than 8 bytes reads as NaN.
  EXPECT_FALSE(read_geometry_calibrations(moov_with_gpmf(gpmf_nest(
      "DEVC", gpmf_text("DVNM", "Geometry Calibrations"), gpmf_angle("ANGX", 0), gpmf_angle("ANGY", 180),
      gpmf_raw("ANGZ", 'f', 4, 1, Be().u32(0))))));
  // A moov with no udta gives no calibrations.
  EXPECT_FALSE(read_geometry_calibrations(concat(mvhd_v0(0, 0, 600, 600))));
}

TEST(GeometryCalibrationsRead, ANewDeviceEndsTheCalibrationDevice) {
  // The next device repeats ANGZ; only angles met inside the calibration device count.
  const Bytes moov = moov_with_gpmf(
      gpmf_nest("DEVC", gpmf_text("DVNM", "Geometry Calibrations"), gpmf_angle("ANGX", 1), gpmf_angle("ANGY", 180)),
      gpmf_nest("DEVC", gpmf_text("DVNM", "IMU"), gpmf_angle("ANGZ", 3)));
  // ANGX and ANGY alone are incomplete, and the ANGZ under the IMU device is not taken.
  EXPECT_FALSE(read_geometry_calibrations(moov).has_value());
  // The flag stays set after a nested walk returns, until the next DEVC.
  const Bytes nested = moov_with_gpmf(gpmf_nest(
      "DEVC", gpmf_nest("STRM", gpmf_text("DVNM", "Geometry Calibrations")), gpmf_angle("ANGX", 1),
      gpmf_angle("ANGY", 180), gpmf_angle("ANGZ", 2)));
  // A DVNM inside a nested STRM still marks its enclosing DEVC, so the angles that follow at DEVC
  // level are taken.
  EXPECT_EQ(read_geometry_calibrations(nested), (GeometryCalibrations{1, 180, 2}));
}

}  // namespace
}  // namespace datasource
