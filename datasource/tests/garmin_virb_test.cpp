/*
 * Tests `detect_garmin_virb`, which reads the first udta box of a moov payload for three things: a
 * VIRB model string in a uuid box, a vrin lens box, and a calp calibration box. It also tests the
 * helpers that split the model text, map lens values and decode calp doubles. Payloads come from
 * the sphere test builder. The tests check which box wins when several appear and which malformed
 * boxes are ignored.
 */
#include "datasource/sphere/garmin_virb.h"

#include <gtest/gtest.h>

#include "datasource/tests/support/sphere_builder.h"

namespace datasource {
namespace {

using namespace datasource::testing;
using namespace std::string_view_literals;

// A version-0 mvhd followed by a single udta holding the given boxes.
template <class... Parts>
Bytes moov_with_udta(const Parts&... parts) {
  return concat(mvhd_v0(0, 0, 600, 600), box("udta", parts...));
}

TEST(GarminVirb, ReadsModelLensSideAndCalibration) {
  const std::vector<double> calp = {180.0, 1.0, 0.0, 960.5, 0.0, 1.0, 540.25};
  // The model text in the uuid payload is followed by three zero bytes.
  const auto info = detect_garmin_virb(
      moov_with_udta(box("uuid", Be().str(kVirbModel).zeros(3)), vrin_box(3), calp_box(calp)));
  EXPECT_EQ(info.model, std::string(kVirbModel));
  // vrin_box(3) reads as the front lens with index 3.
  EXPECT_EQ(info.vrin, (VirbLens{LensSide::Front, 3}));
  EXPECT_EQ(info.calp, calp);
}

TEST(GarminVirb, TheLastCalpWinsAndAnIncompleteOneIsIgnored) {
  // The later calp replaces the earlier one outright rather than merging values.
  const auto two = detect_garmin_virb(moov_with_udta(calp_box({90.0, 1.0}), calp_box({200.0, 2.0, 3.0})));
  EXPECT_EQ(two.calp, (std::vector<double>{200.0, 2.0, 3.0}));

  const std::vector<double> seven = {180, 1, 0, 0, 0, 1, 0};
  // Three calp boxes each leave calp empty: one built with a second argument of 9, one with no
  // values, and one holding only a four-byte zero.
  EXPECT_TRUE(detect_garmin_virb(moov_with_udta(calp_box(seven, 9))).calp.empty());
  EXPECT_TRUE(detect_garmin_virb(moov_with_udta(calp_box({}, 0))).calp.empty());
  EXPECT_TRUE(detect_garmin_virb(moov_with_udta(box("calp", Be().u32(0)))).calp.empty());
  // An unusable calp leaves an earlier one in place.
  EXPECT_EQ(detect_garmin_virb(moov_with_udta(calp_box({120.0}), calp_box(seven, 9))).calp,
            (std::vector<double>{120.0}));
}

TEST(GarminVirb, ModelTextNeedsTheFullPrefix) {
  // A name one character short of "VIRBactioncamera360" is rejected, so the whole prefix must
  // match.
  EXPECT_FALSE(detect_garmin_virb(moov_with_udta(virb_model_box("VIRBactioncamera36"))).model.has_value());
  EXPECT_EQ(detect_garmin_virb(moov_with_udta(virb_model_box("VIRBactioncamera360"))).model, "VIRBactioncamera360");
  EXPECT_FALSE(detect_garmin_virb(moov_with_udta(virb_model_box("GoPro HERO"))).model.has_value());
  // Another uuid box after the model does not clear it; a later model replaces it.
  const auto info = detect_garmin_virb(moov_with_udta(virb_model_box("VIRBactioncamera360_1"), box("uuid", Be().zeros(20)),
                                                      virb_model_box("VIRBactioncamera360_2\0\0"sv)));
  EXPECT_EQ(info.model, "VIRBactioncamera360_2");
}

TEST(GarminVirb, VrinIsTheLastFourBytesOfTheBox) {
  // Of two vrin boxes the later wins. From its eight-byte payload only the last four (0) are read,
  // which gives Stitched.
  const auto info = detect_garmin_virb(moov_with_udta(vrin_box(4), box("vrin", Be().u32(0xdead).u32(0))));
  EXPECT_EQ(info.vrin, (VirbLens{LensSide::Stitched, 0}));
  // A vrin payload shorter than four bytes leaves vrin unset.
  EXPECT_FALSE(detect_garmin_virb(moov_with_udta(box("vrin", Be().u16(3)))).vrin.has_value());
}

TEST(GarminVirb, NothingWithoutUdta) {
  EXPECT_EQ(detect_garmin_virb(concat(mvhd_v0(0, 0, 600, 600))), VirbInfo{});
  // Only the first udta is read.
  EXPECT_EQ(detect_garmin_virb(concat(box("udta"), box("udta", vrin_box(3)))), VirbInfo{});
}

TEST(GarminVirb, LensSides) {
  // 0 is Stitched, 3 is Front and 4 is Back. Every other value, up to the largest u32, is
  // Numbered.
  const std::pair<std::uint32_t, LensSide> cases[] = {
      {0, LensSide::Stitched}, {1, LensSide::Numbered}, {2, LensSide::Numbered},
      {3, LensSide::Front},    {4, LensSide::Back},     {5, LensSide::Numbered}, {0xffffffff, LensSide::Numbered}};
  for (auto [value, side] : cases) EXPECT_EQ(lens_side_of(value), side) << value;
}

TEST(GarminVirb, ModelFields) {
  // The seventh underscore-separated field is returned. It is empty when that field is empty
  // ("a_b_c_d_e__"), and absent when there are only six fields.
  EXPECT_EQ(virb_model_field(kVirbModel), "SERIAL42");
  EXPECT_EQ(virb_model_field("a_b_c_d_e_f_g"), "g");
  EXPECT_EQ(virb_model_field("a_b_c_d_e__"), "");
  EXPECT_FALSE(virb_model_field("a_b_c_d_e_f").has_value());

  EXPECT_EQ(virb_model_tail(kVirbModel), (std::pair<std::string, std::string>{"g", "CLIP7"}));
  // "a_b" splits into the parts around the underscore. Text without an underscore gives nothing.
  EXPECT_EQ(virb_model_tail("a_b"), (std::pair<std::string, std::string>{"a", "b"}));
  EXPECT_FALSE(virb_model_tail("VIRBactioncamera360").has_value());
}

TEST(GarminVirb, CalpValuesAreLittleEndianDoubles) {
  // Each eight bytes form one little-endian double (180.0, then 1.0). The trailing 0xff, short of
  // a full double, is ignored.
  const Bytes bytes = {0, 0, 0, 0, 0, 0x80, 0x66, 0x40, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f, 0xff};
  EXPECT_EQ(read_calp_values(bytes), (std::vector<double>{180.0, 1.0}));
}

}  // namespace
}  // namespace datasource
