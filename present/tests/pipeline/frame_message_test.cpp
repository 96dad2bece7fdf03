/*
 * Checks that frame_message_for turns a span's plan and a decoded frame into a FrameMessage, and
 * that it falls back to a simpler projection when the plan's lens calibration or second frame is
 * missing. It also checks that describe_span_plan fills a span's slot once, logs its plan once,
 * and loads a leveller only for plans marked levelled. steady_leveller gives every plan the same
 * two-sample gravity stream, so levelling results are predictable. frame_at builds a 64×40 frame
 * whose media time is given in seconds, and can add a 32×24 second frame.
 */
#include <gtest/gtest.h>

#include "present/pipeline/frame_message.h"
#include "present/tests/pipeline/pipeline_support.h"

namespace present {
namespace {

using datasource::LensRecordKind;
using datasource::ProjectionKind;
using test::lens_of;

// The two gravity samples point in different directions, so a test can tell which sample a media
// time picked. The camera model and provenance given here come back unchanged in camera_levelling.
std::shared_ptr<const datasource::Leveller> steady_leveller() {
  datasource::OrientationStreams streams;
  streams.gravity = {{0.0, {0, -1, 0}}, {10.0, {1, 0, 0}}};
  return std::make_shared<datasource::Leveller>(streams, datasource::CameraModel::X4,
                                                datasource::LevellingDefaults{{}, datasource::LevelProvenance::MeasuredOneAttitude});
}

PairedFrame frame_at(double seconds, bool with_second) {
  PairedFrame frame;
  // Milliseconds on a 1000 timescale: 10 s becomes 10000/1000, and the int64 cast truncates any
  // finer fraction.
  frame.frame.pts = engine::MediaTime{std::int64_t(seconds * 1000), 1000};
  frame.frame.width = 64;
  frame.frame.height = 40;
  frame.frame.storage = std::make_shared<test::ScriptedStorage>();
  if (with_second) {
    // The second storage and its size are always set together; the message's storage2 and size2
    // follow them.
    frame.second = std::make_shared<test::ScriptedStorage>();
    frame.second_size = FrameSize{32, 24};
  }
  return frame;
}

TEST(FrameMessageTest, WhatCanBeDrawn) {
  // Each row pairs a planned projection and the inputs present with what gets drawn. A pair loses
  // its second lens and partner without the second frame, and falls to Flat without calibration.
  // EAC without its second frame also falls to Flat. Flat and cube map are never levelled.
  const struct {
    const char* name;
    ProjectionKind planned;
    bool lens, lens2, second;
    ProjectionKind drawn;
    bool has_lens, has_lens2, partner, levelled;
  } cases[] = {
      {"flat", ProjectionKind::Flat, false, false, false, ProjectionKind::Flat, false, false, false, false},
      {"equirectangular", ProjectionKind::Equirectangular, false, false, false, ProjectionKind::Equirectangular,
       false, false, false, true},
      {"cube map is not levelled", ProjectionKind::Cubemap, false, false, false, ProjectionKind::Cubemap, false,
       false, false, false},
      {"eac with both tracks", ProjectionKind::GoproEac, false, false, true, ProjectionKind::GoproEac, false, false,
       true, true},
      {"eac without its second frame", ProjectionKind::GoproEac, false, false, false, ProjectionKind::Flat, false,
       false, false, false},
      {"pair with both", ProjectionKind::FisheyePair, true, true, true, ProjectionKind::FisheyePair, true, true, true,
       true},
      {"pair without its second frame", ProjectionKind::FisheyePair, true, true, false, ProjectionKind::Fisheye, true,
       false, false, true},
      {"pair without calibration", ProjectionKind::FisheyePair, false, false, true, ProjectionKind::Flat, false, false,
       false, false},
      {"fisheye without calibration", ProjectionKind::Fisheye, false, false, false, ProjectionKind::Flat, false,
       false, false, false},
      {"fisheye drops a second lens", ProjectionKind::Fisheye, true, true, true, ProjectionKind::Fisheye, true, false,
       false, true},
  };
  for (const auto& c : cases) {
    DescribedPlan plan;
    plan.plan.kind = c.planned;
    plan.plan.source_kind = c.planned;
    // Calibration is all or nothing per lens. A case with lens2 but no lens never occurs.
    if (c.lens) plan.plan.lens = lens_of(LensRecordKind::Mei19);
    if (c.lens2) plan.plan.lens2 = lens_of(LensRecordKind::KannalaBrandt5);
    // Every case names a partner, so partner_name survives only when the drawn projection uses
    // both tracks.
    plan.plan.partner = datasource::PartnerFile{"/m/VID_B.insv", 1, std::nullopt};
    plan.partner_name = std::make_shared<const std::string>("VID_B.insv");
    plan.leveller = steady_leveller();
    // Timeline time 110, generation 4, frame rate 25. The frame sits at media time 10 s, the
    // second gravity sample.
    const FrameMessage message =
        frame_message_for(plan, frame_at(10, c.second), test::span_of("/m/a.mp4", 100, 60, 2), 110, 4, 25);
    EXPECT_EQ(message.projection, c.drawn) << c.name;
    EXPECT_EQ(message.source_projection, c.planned) << c.name;
    EXPECT_EQ(message.lens.has_value(), c.has_lens) << c.name;
    EXPECT_EQ(message.lens2.has_value(), c.has_lens2) << c.name;
    EXPECT_EQ(message.partner_name != nullptr, c.partner) << c.name;
    EXPECT_EQ(message.gravity.has_value(), c.levelled) << c.name;
    EXPECT_EQ(message.camera_levelling.has_value(), c.levelled) << c.name;
    EXPECT_EQ(message.storage2 != nullptr, c.second) << c.name;
    // Without a second frame, size2 stays the default FrameSize.
    EXPECT_EQ(message.size2, (c.second ? FrameSize{32, 24} : FrameSize{})) << c.name;
  }
}

TEST(FrameMessageTest, CarriesTheFramesPlaceAndTheLevellingOfItsMediaTime) {
  DescribedPlan plan;
  plan.plan.kind = ProjectionKind::Equirectangular;
  plan.leveller = steady_leveller();
  // Media time 9 s, timeline time 109 s, in a span starting at 100 for asset 2.
  const FrameMessage message =
      frame_message_for(plan, frame_at(9, false), test::span_of("/m/a.mp4", 100, 60, 2), 109, 4, 29.97);
  // The gravity of media time 9 s (nearest sample at 10 s), not of timeline time 109 s.
  ASSERT_TRUE(message.gravity);
  EXPECT_NEAR(message.gravity->x, 1, 1e-6);
  EXPECT_EQ(message.camera_levelling->model, datasource::CameraModel::X4);
  EXPECT_EQ(message.camera_levelling->provenance, datasource::LevelProvenance::MeasuredOneAttitude);
  EXPECT_EQ(message.time, 109);
  EXPECT_EQ(message.generation, 4u);
  EXPECT_EQ(message.group_index, 3u);
  EXPECT_EQ(message.asset_index, 2u);
  EXPECT_EQ(message.frame_rate, 29.97);
  EXPECT_EQ(message.size, (FrameSize{64, 40}));
  EXPECT_NE(message.storage, nullptr);

  DescribedPlan turned;
  // Rotation is copied from the plan even when there is no leveller and the projection is left at
  // its default.
  turned.plan.rotation = 90;
  EXPECT_EQ(frame_message_for(turned, frame_at(0, false), test::span_of("/m/a.mp4", 0, 1, 0), 0, 0, 0).rotation, 90u);
}

TEST(DescribedPlanTest, PlannedOnceLoggedAndLevelledOnlyWhenAsked) {
  // Only asset 1 gets a two-lens pair plan; the flat span gets a default SpanPlan with no
  // levelling.
  const std::vector<MediaSpan> spans = {test::span_of("/m/flat.mp4", 0, 10, 0), test::span_of("/m/VID_A.insv", 20, 10, 1)};
  int plans = 0, loads = 0;
  SpanPlanner planner;
  planner.plan = [&](const MediaSpan& span) {
    ++plans;
    SpanPlan plan;
    if (span.asset_index == 1) {
      plan.kind = ProjectionKind::FisheyePair;
      plan.lens = lens_of(LensRecordKind::Mei19);
      plan.lens2 = lens_of(LensRecordKind::KannalaBrandt5);
      plan.partner = datasource::PartnerFile{"/m/VID_B.insv", 1, std::nullopt};
      plan.levelled = true;
    }
    return plan;
  };
  planner.load_leveller = [&](const std::filesystem::path&) {
    ++loads;
    return steady_leveller();
  };
  // One optional slot per span. describe_span_plan fills a slot on first use and returns the
  // cached entry afterwards.
  std::vector<std::optional<DescribedPlan>> slots(2);
  test::StderrCapture capture;
  EXPECT_EQ(describe_span_plan(slots, 0, spans, "Cam", planner).leveller, nullptr);
  const DescribedPlan& pair = describe_span_plan(slots, 1, spans, "Cam", planner);
  ASSERT_NE(pair.leveller, nullptr);
  EXPECT_EQ(*pair.partner_name, "VID_B.insv");
  // A repeated call for a filled slot neither plans again nor logs again, as the counts and the
  // three captured lines show.
  describe_span_plan(slots, 1, spans, "Cam", planner);
  EXPECT_EQ(plans, 2);
  EXPECT_EQ(loads, 1);
  // Each line carries the "[Cam]" label and the span's file name only, not its directory. The
  // levelling line appears only for the levelled span.
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                 "[Cam] flat.mp4: projection flat",
                                 "[Cam] VID_A.insv: projection fisheye-pair (Mei19+KannalaBrandt5 lenses) paired with VID_B.insv",
                                 "[Cam] VID_A.insv: levelling — " + pair.leveller->describe(),
                             }));

  // With a single lens, projection_line names just that lens and omits any partner.
  SpanPlan one_lens;
  one_lens.kind = ProjectionKind::Fisheye;
  one_lens.lens = lens_of(LensRecordKind::Simple);
  EXPECT_EQ(projection_line(one_lens), "projection fisheye (Simple lens)");
}

}  // namespace
}  // namespace present
