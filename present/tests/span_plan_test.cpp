/*
 * Checks how plan_from_projection turns probed projection facts plus the span's 360 flag into a
 * SpanPlan. The plan records which kind is drawn and which kind the file really holds. It also
 * records which lenses and partner file come along, whether the picture is levelled and which
 * quarter turn is kept. plan_span_media is checked on a path that cannot be read.
 */
#include <gtest/gtest.h>

#include "present/media/span_plan.h"

namespace present {
namespace {
namespace span_plan_test {

using datasource::LensRecordKind;
using datasource::ProjectionKind;

datasource::FisheyeLens lens_of(LensRecordKind kind) {
  datasource::FisheyeLens lens;
  lens.record_kind = kind;
  return lens;
}

// Each side gets its own lens record, Mei19 first and KannalaBrandt5 second, so the test can tell
// the two lenses apart. Every probe carries a partner file.
datasource::ProjectionInfo probed(ProjectionKind kind, bool first, bool second, std::optional<std::uint32_t> turn = {}) {
  datasource::ProjectionInfo info;
  info.kind = kind;
  if (first) info.first_lens = lens_of(LensRecordKind::Mei19);
  if (second) info.second_lens = lens_of(LensRecordKind::KannalaBrandt5);
  info.partner = datasource::PartnerFile{"/media/VID_B.mp4", 1, std::nullopt};
  info.track_rotation = turn;
  return info;
}

TEST(SpanPlanTest, KindsAfterTheirFallbacks) {
  // Each row holds the probe and the span's 360 flag, then the expected drawn kind, source kind,
  // lens, second lens, partner, levelling and rotation. In these rows the turn survives only when
  // the picture is drawn flat or as a cube map. The partner is kept for a calibrated pair and a
  // single calibrated fisheye, but not for a pair with one lens, which is drawn as a single
  // fisheye.
  const struct {
    const char* name;
    datasource::ProjectionInfo info;
    bool is_360;
    ProjectionKind kind, source;
    bool lens, lens2, partner, levelled;
    std::uint32_t rotation;
  } cases[] = {
      {"flat video keeps its quarter turn", probed(ProjectionKind::Flat, false, false, 90), false,
       ProjectionKind::Flat, ProjectionKind::Flat, false, false, false, false, 90},
      {"flat but marked 360", probed(ProjectionKind::Flat, false, false, 90), true, ProjectionKind::Equirectangular,
       ProjectionKind::Equirectangular, false, false, false, true, 0},
      {"cube map is not levelled", probed(ProjectionKind::Cubemap, false, false, 180), true, ProjectionKind::Cubemap,
       ProjectionKind::Cubemap, false, false, false, false, 180},
      {"gopro eac", probed(ProjectionKind::GoproEac, true, true, 270), false, ProjectionKind::GoproEac,
       ProjectionKind::GoproEac, false, false, false, true, 0},
      {"calibrated pair", probed(ProjectionKind::FisheyePair, true, true, 90), false, ProjectionKind::FisheyePair,
       ProjectionKind::FisheyePair, true, true, true, true, 0},
      {"pair with one lens", probed(ProjectionKind::FisheyePair, true, false), false, ProjectionKind::Fisheye,
       ProjectionKind::FisheyePair, true, false, false, true, 0},
      {"pair without calibration draws flat, still levelled", probed(ProjectionKind::FisheyePair, false, false, 90),
       false, ProjectionKind::Flat, ProjectionKind::FisheyePair, false, false, false, true, 90},
      {"fisheye without calibration draws flat", probed(ProjectionKind::Fisheye, false, false), true,
       ProjectionKind::Flat, ProjectionKind::Fisheye, false, false, false, true, 0},
      {"single fisheye keeps what was probed", probed(ProjectionKind::Fisheye, true, false), false,
       ProjectionKind::Fisheye, ProjectionKind::Fisheye, true, false, true, true, 0},
  };
  for (const auto& c : cases) {
    const SpanPlan plan = plan_from_projection(c.info, c.is_360);
    EXPECT_EQ(plan.kind, c.kind) << c.name;
    EXPECT_EQ(plan.source_kind, c.source) << c.name;
    EXPECT_EQ(plan.lens.has_value(), c.lens) << c.name;
    EXPECT_EQ(plan.lens2.has_value(), c.lens2) << c.name;
    EXPECT_EQ(plan.partner.has_value(), c.partner) << c.name;
    EXPECT_EQ(plan.levelled, c.levelled) << c.name;
    EXPECT_EQ(plan.rotation, c.rotation) << c.name;
  }
  // Lens names follow the probed record kinds, each lens landing on its own side.
  const SpanPlan pair = plan_from_projection(probed(ProjectionKind::FisheyePair, true, true), false);
  EXPECT_EQ(lens_model_name(*pair.lens), "Mei19");
  EXPECT_EQ(lens_model_name(*pair.lens2), "KannalaBrandt5");
}

// With no readable header the plan is the default one, and only the 360 flag changes its kind, to
// equirectangular.
TEST(SpanPlanTest, AnUnreadableFilePlansFlat) {
  MediaSpan span;
  span.path = "/nowhere/at/all.mp4";
  EXPECT_EQ(plan_span_media(span), SpanPlan{});
  span.is_360 = true;
  EXPECT_EQ(plan_span_media(span).kind, ProjectionKind::Equirectangular);
}

}  // namespace span_plan_test
}  // namespace
}  // namespace present
