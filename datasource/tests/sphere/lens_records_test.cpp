// Lens models built from the calibration records cameras store: Insta360 trailer records, DJI
// lens records, and the assumed half-angle of records without a measured law.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "datasource/sphere/dji_lens.h"
#include "datasource/sphere/half_angle.h"
#include "datasource/sphere/insta_lens.h"

namespace datasource {
namespace {

// A two-lens Mei record of 19 values per lens over a 5760 × 2880 calibration frame, lens images
// side by side; the principal points sit at the centres of the two halves.
InstaLensRecord mei19_record() {
  // Positions per lens, as the expectations below read them: 0 is xi, 1 and 2 the focal lengths, 3
  // and 4 the principal point, 5 the yaw and 6 the second orientation angle. 11 to 13 hold k1 to
  // k3, 14 and 15 p1 and p2, and 16 and 17 the calibration frame.
  auto lens = [](double cx, double yaw) {
    return std::vector<double>{1.6, 1200, 1201, cx, 1440, yaw, 1.5, 0, 0, 0, 0, -0.2, 0.08, -0.01, 0.0005, -0.0003,
                               5760, 2880, 7};
  };
  // Per-lens lists, no extra values, two lenses, 19 values per lens.
  return {{lens(1440, 0), lens(4320, 180)}, {}, 2, 19};
}

TEST(InstaCalibrationRecord, Mei19ReadsEveryValueAndCentresEachLens) {
  const InstaLensRecord record = mei19_record();
  // The last argument is the coded frame, width then height, here one lens-width square.
  const auto first = check_calibration_record(record, 0, {2880, 2880});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->record_kind, LensRecordKind::Mei19);
  EXPECT_EQ(first->projection, (LensProjection{MeiLaw{.xi = 1.6, .k1 = -0.2, .k2 = 0.08, .k3 = -0.01, .fx = 1200,
                                                      .fy = 1201, .cx = 1440, .cy = 1440, .p1 = 0.0005,
                                                      .p2 = -0.0003}}));
  EXPECT_EQ(first->orientation, (LensOrientation{0, 1.5, true}));
  // A Mei record carries no measured coverage, so the lens is taken as a 90-degree hemisphere.
  EXPECT_EQ(first->coverage, (Coverage{90, CoverageSource::Hemisphere}));
  // Lens 0 fills the left 2880 pixels of the calibration frame and the coded frame is 2880 high,
  // so scale 1 and no shift.
  EXPECT_EQ(first->affine, (LensAffine{1, 0, 0, 0, 1, 0}));
  EXPECT_TRUE(first->lands);

  // Lens 1 of a two-lens record: tx smaller by lens width · scale, and centred too.
  const auto second = check_calibration_record(record, 1, {2880, 2880});
  ASSERT_TRUE(second);
  // Lens 1 starts at x = 2880 in the calibration frame, so shifting by −2880 brings it to the
  // coded frame's left edge.
  EXPECT_DOUBLE_EQ(second->affine.tx, first->affine.tx - 2880);
  EXPECT_TRUE(second->lands);
  EXPECT_EQ(second->orientation.yaw, 180);

  // Scaled to a coded frame of half the height, centred across a wider frame.
  const auto scaled = check_calibration_record(record, 1, {2000, 1440});
  ASSERT_TRUE(scaled);
  EXPECT_DOUBLE_EQ(scaled->affine.a, 0.5);
  EXPECT_DOUBLE_EQ(scaled->affine.d, 0.5);
  EXPECT_DOUBLE_EQ(scaled->affine.tx, (2000 - 0.5 * 2880) / 2 - 2880 * 0.5);
  EXPECT_TRUE(scaled->lands);
}

TEST(InstaCalibrationRecord, PrincipalPointOffTheCentreDoesNotLand) {
  InstaLensRecord record = mei19_record();
  record.per_lens[0][3] = 1440 + 60;  // 2 % of 2880 is 57.6
  const auto lens = check_calibration_record(record, 0, {2880, 2880});
  ASSERT_TRUE(lens);
  // 60 pixels off the half's centre exceeds the 57.6 tolerance, so the lens still reads but does
  // not land.
  EXPECT_FALSE(lens->lands);
  // 57 pixels is within the tolerance.
  record.per_lens[0][3] = 1440 + 57;
  EXPECT_TRUE(check_calibration_record(record, 0, {2880, 2880})->lands);
}

TEST(InstaCalibrationRecord, Mei16UsesOneFocalLengthAndNoTangentialTerms) {
  auto lens = [](double cx) {
    // 16 values: 0 is the single focal length, 1 and 2 the principal point, 3 and 4 the
    // orientation, 9 xi, 10 to 12 k1 to k3, and 13 and 14 the calibration frame.
    return std::vector<double>{900, cx, 1504, 10, -2, 0, 0, 0, 0, 1.1, -0.3, 0.1, -0.02, 6016, 3008, 0};
  };
  const InstaLensRecord record{{lens(1504), lens(4512)}, {}, 2, 16};
  // The projection keeps lens 1's principal point in record coordinates (4512) and leaves
  // placement to the affine.
  const auto l = check_calibration_record(record, 1, {3008, 3008});
  ASSERT_TRUE(l);
  EXPECT_EQ(l->record_kind, LensRecordKind::Mei16);
  EXPECT_EQ(l->projection, (LensProjection{MeiLaw{.xi = 1.1, .k1 = -0.3, .k2 = 0.1, .k3 = -0.02, .fx = 900,
                                                  .fy = 900, .cx = 4512, .cy = 1504}}));
  EXPECT_EQ(l->orientation, (LensOrientation{10, -2, true}));
  EXPECT_TRUE(l->lands);
}

TEST(InstaCalibrationRecord, SimpleRecordIsEquidistantAtTheAssumedHalfAngle) {
  // Six values per lens; the frame comes from the extra values (S0 = 2R).
  const InstaLensRecord record{{{1400, 1440, 1440, 0, 0, 0}, {1400, 4320, 1440, 180, 0, 0}}, {5760, 2880, 0}, 2, 6};
  const auto l = check_calibration_record(record, 0, {2880, 2880});
  ASSERT_TRUE(l);
  EXPECT_EQ(l->record_kind, LensRecordKind::Simple);
  // The half-angle comes from the environment setting tested below, so this test takes whatever
  // value it yields.
  const double half = assumed_half_angle();
  // Focal length, half-angle and principal point come straight from the record.
  EXPECT_EQ(l->projection, (LensProjection{EquidistantLaw{1400, half, 1440, 1440}}));
  EXPECT_EQ(l->coverage, (Coverage{half, CoverageSource::Assumed}));
  EXPECT_TRUE(l->orientation.stated);
  EXPECT_TRUE(l->lands);
}

TEST(InstaCalibrationRecord, RefusesWhatItCannotRead) {
  const std::vector<double> six{1400, 1440, 1440, 0, 0, 0};
  struct Case {
    const char* name;
    InstaLensRecord record;
    std::size_t lens;
  };
  // Six values need the extras giving the frame: one extra is too few and none fails. 27 values is
  // no layout the reader takes, lens 2 is past a two-lens record, and a 19-value shape over
  // 6-value lists is refused.
  const Case cases[] = {
      {"six values with one extra", {{six, six}, {5760}, 2, 6}, 0},
      {"six values without extras", {{six, six}, {}, 2, 6}, 0},
      {"27 values per lens", {{std::vector<double>(27, 1), std::vector<double>(27, 1)}, {}, 2, 27}, 0},
      {"lens index beyond the lists", mei19_record(), 2},
      {"list shorter than its shape", {{six, six}, {}, 2, 19}, 0},
  };
  for (const Case& c : cases) EXPECT_FALSE(check_calibration_record(c.record, c.lens, {2880, 2880})) << c.name;
}

// A DJI Kannala-Brandt lens over a 4000 × 3000 calibration frame with its principal point at
// the centre.
DjiLensRecord dji_record() {
  DjiLensRecord r;
  r.scalars[1] = 1000;  // fx
  r.scalars[2] = 1000;  // fy
  r.scalars[3] = 2000;  // cx
  r.scalars[4] = 1500;  // cy
  r.scalars[5] = 0.02;  // k1
  r.scalars[6] = -0.004;
  r.scalars[7] = 0.0002;
  r.scalars[8] = -0.00001;
  r.scalars[15] = 0.000001;  // k5
  r.scalars[10] = 4000;      // calibration width
  r.scalars[11] = 3000;      // calibration height
  r.lens_model = 8;
  return r;
}

DjiMetadata with_lenses(std::vector<DjiLensRecord> lenses) {
  DjiMetadata metadata;
  metadata.lenses = std::move(lenses);
  return metadata;
}

TEST(DjiLensRecordCheck, RefusesEveryRecordThisReaderDoesNotTake) {
  struct Case {
    const char* name;
    void (*change)(DjiLensRecord&);
  };
  const Case cases[] = {
      {"no focal length", [](DjiLensRecord& r) { r.scalars[1] = 0; }},
      {"negative fy", [](DjiLensRecord& r) { r.scalars[2] = -1; }},
      {"no calibration width", [](DjiLensRecord& r) { r.scalars[10] = 0; }},
      {"no calibration height", [](DjiLensRecord& r) { r.scalars[11] = 0; }},
      {"no lens model", [](DjiLensRecord& r) { r.lens_model.reset(); }},
      {"lens model 7", [](DjiLensRecord& r) { r.lens_model = 7; }},
      {"a Mei xi", [](DjiLensRecord& r) { r.xi = 0.5; }},
      {"k6", [](DjiLensRecord& r) { r.scalars[16] = 1e-9; }},
      {"k9", [](DjiLensRecord& r) { r.scalars[19] = -1; }},
  };
  // The unchanged record passes, so each refusal below comes from its case's one change.
  ASSERT_TRUE(check_lens_record(dji_record()));
  DjiLensRecord xi_zero = dji_record();
  xi_zero.xi = 0;
  // A xi of exactly zero is accepted; only a nonzero xi refuses the record.
  EXPECT_TRUE(check_lens_record(xi_zero));
  for (const Case& c : cases) {
    DjiLensRecord r = dji_record();
    c.change(r);
    EXPECT_FALSE(check_lens_record(r)) << c.name;
    // from_record refuses lens 0 too, though lens 1 in the same metadata is a good record.
    EXPECT_FALSE(FisheyeLens::from_record(with_lenses({r, dji_record()}), 0, {4000, 3000})) << c.name;
  }
}

TEST(DjiFromRecord, KannalaBrandtLensScaledToTheCodedHeight) {
  const DjiMetadata metadata = with_lenses({dji_record(), dji_record()});
  // Worked: scale 2880 / 3000 = 0.96, so the 4000-wide frame becomes 3840 and tx is 0 in a
  // 3840-wide coded frame.
  const auto l = FisheyeLens::from_record(metadata, 1, {3840, 2880});
  ASSERT_TRUE(l);
  EXPECT_EQ(l->record_kind, LensRecordKind::KannalaBrandt5);
  EXPECT_EQ(l->projection, (LensProjection{KannalaBrandtLaw{0.02, -0.004, 0.0002, -0.00001, 0.000001, 1000, 1000,
                                                             2000, 1500}}));
  // The record holds no orientation, so none is stated.
  EXPECT_FALSE(l->orientation.stated);
  EXPECT_EQ(l->coverage, (Coverage{90, CoverageSource::Hemisphere}));
  EXPECT_DOUBLE_EQ(l->affine.a, 0.96);
  EXPECT_DOUBLE_EQ(l->affine.tx, (3840 - 4000 * 0.96) / 2);
  EXPECT_TRUE(l->lands);
  // Lens 2 is beyond the two records.
  EXPECT_FALSE(FisheyeLens::from_record(metadata, 2, {3840, 2880}));
}

TEST(DjiFromRecord, CoverageIsTheMeanAngleOfTheOcclusionOutline) {
  DjiLensRecord r = dji_record();
  const KannalaBrandtLaw law{0.02, -0.004, 0.0002, -0.00001, 0.000001, 1000, 1000, 2000, 1500};
  // Points at 1.7 and 1.8 (θd) off the centre in two directions.
  r.occlusion_outline = {{2000 + 1700, 1500}, {2000, 1500 - 1800}};
  const auto l = FisheyeLens::from_record(with_lenses({r, r}), 0, {4000, 3000});
  ASSERT_TRUE(l);
  EXPECT_EQ(l->coverage.source, CoverageSource::OcclusionOutline);
  // Each outline point gives its own angle through the same law.
  const auto a = lens::coverage_from_outline(law, {3700, 1500}, 179);
  const auto b = lens::coverage_from_outline(law, {2000, -300}, 179);
  ASSERT_TRUE(a && b);
  EXPECT_DOUBLE_EQ(l->coverage.angle, (*a + *b) / 2);
  // θd of 1.7 and 1.8 both exceed π/2, and the mean coverage comes out above a hemisphere.
  EXPECT_GT(l->coverage.angle, 90);

  // A law whose curve turns over before one of the points refuses the lens.
  r.scalars[5] = -0.3;
  r.scalars[6] = r.scalars[7] = r.scalars[8] = r.scalars[15] = 0;
  EXPECT_FALSE(FisheyeLens::from_record(with_lenses({r, r}), 0, {4000, 3000}));
}

TEST(HalfAngleSetting, LogLinesOfUnsetOverrideAndRejectedValues) {
  const std::string placeholder_line =
      "simple-record lens (Insta360 ONE X) rendering at half-angle 90 deg (built-in placeholder) — UNMEASURED, "
      "assumed equidistant; sweep with TAVIO_RS_ONEX_HALF_ANGLE_DEG";
  // With nothing set, only the placeholder line is logged.
  EXPECT_EQ(half_angle_setting(std::nullopt).log_lines, std::vector<std::string>{placeholder_line});
  // An out-of-range value is logged as ignored, followed by the placeholder line.
  EXPECT_EQ(half_angle_setting("200").log_lines,
            (std::vector<std::string>{
                "TAVIO_RS_ONEX_HALF_ANGLE_DEG=200 is not a half-angle in 1..=179 degrees — ignored", placeholder_line}));
  EXPECT_EQ(half_angle_setting("wide").log_lines,
            (std::vector<std::string>{
                "TAVIO_RS_ONEX_HALF_ANGLE_DEG=wide is not a half-angle in 1..=179 degrees — ignored", placeholder_line}));
  // Surrounding whitespace is trimmed before parsing.
  const HalfAngleSetting override = half_angle_setting(" 95.5\t");
  EXPECT_EQ(override.degrees, 95.5);
  EXPECT_EQ(override.description, "override");
  EXPECT_EQ(override.log_lines,
            std::vector<std::string>{"simple-record lens (Insta360 ONE X) rendering at half-angle 95.5 deg (override) — "
                                     "UNMEASURED, assumed equidistant; sweep with TAVIO_RS_ONEX_HALF_ANGLE_DEG"});
}

TEST(HalfAngleSetting, AcceptsOneTo179Inclusive) {
  struct Case {
    std::string_view raw;
    double degrees;  // 90 and the placeholder for a rejected value
  };
  // 1 and 179 are the inclusive ends, and 0.999 and 179.01 fall just outside. A sign or an
  // exponent parses, while a double sign or trailing text does not.
  const Case cases[] = {{"1", 1},    {"179", 179},  {"+120", 120}, {"1e2", 100},   {"0.999", 90},
                        {"179.01", 90}, {"-45", 90}, {"nan", 90},  {"inf", 90},    {"", 90},
                        {"+-5", 90},  {"12deg", 90}};
  for (const Case& c : cases) {
    const HalfAngleSetting s = half_angle_setting(c.raw);
    // 90 marks rejection because no accepted case here is 90.
    const bool rejected = c.degrees == 90;
    EXPECT_EQ(s.degrees, c.degrees) << c.raw;
    EXPECT_EQ(s.description, rejected ? "built-in placeholder" : "override") << c.raw;
    EXPECT_EQ(s.log_lines.size(), rejected ? 2u : 1u) << c.raw;
  }
}

// Read from the environment once per process and logged then: run in a fresh process.
TEST(HalfAngleSettingDeathTest, ReadAndLoggedOnceOnFirstUse) {
  // The threadsafe style starts the child process afresh, so no earlier test's cached setting
  // reaches it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The second setenv changes nothing because the first call already cached the setting. The
  // anchored pattern allows exactly the two lines from that first call on stderr.
  EXPECT_EXIT(
      {
        setenv("TAVIO_RS_ONEX_HALF_ANGLE_DEG", "200", 1);
        const double first = assumed_half_angle();
        setenv("TAVIO_RS_ONEX_HALF_ANGLE_DEG", "120", 1);
        const double again = assumed_half_angle();
        std::exit(first == 90 && again == 90 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "^\\[360\\] TAVIO_RS_ONEX_HALF_ANGLE_DEG=200 is not a half-angle in 1\\.\\.=179 degrees — ignored\n"
      "\\[360\\] simple-record lens \\(Insta360 ONE X\\) rendering at half-angle 90 deg \\(built-in placeholder\\) "
      "— UNMEASURED, assumed equidistant; sweep with TAVIO_RS_ONEX_HALF_ANGLE_DEG\n$");
}

}  // namespace
}  // namespace datasource
