// Where things go in an exported frame: the span at a time, the picture's rectangle, the
// projection drawn with what is at hand, the overlay switch and the overlay's place and size.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "present/export/compose_layout.h"

namespace present {
namespace {
namespace compose_layout_test {

using datasource::ProjectionKind;
constexpr double kOpen = std::numeric_limits<double>::max();

MediaSpan span(double start, double duration) {
  MediaSpan s;
  s.start = start;
  s.duration = duration;
  return s;
}

TEST(ExportSpanAt, GapsBeforeBetweenAndAfterSpans) {
  const std::vector<MediaSpan> spans = {span(10, 2), span(12, 3), span(20, kOpen)};
  struct Case {
    double t;
    std::optional<std::size_t> index;
    double local;
  };
  const Case cases[] = {
      {9.99, std::nullopt, 0}, {10, 0, 0},  {11.5, 0, 1.5},  // before, then the first span
      {12, 1, 0},                                             // the next span takes over at its start
      {15, std::nullopt, 0},   {19, std::nullopt, 0},         // past the second one's end: a gap
      {1e6, 2, 1e6 - 20},                                     // an open-ended span never ends
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    const auto at = export_span_at(spans, c.t);
    ASSERT_EQ(at.has_value(), c.index.has_value());
    if (!at) continue;
    EXPECT_EQ(at->index, *c.index);
    EXPECT_DOUBLE_EQ(at->local, c.local);
  }
  EXPECT_FALSE(export_span_at({}, 5));
  EXPECT_FALSE(export_span_at(spans, std::nan("")));
}

void expect_rect(const PictureRect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 0.01);
  EXPECT_NEAR(r.y, y, 0.01);
  EXPECT_NEAR(r.width, w, 0.01);
  EXPECT_NEAR(r.height, h, 0.01);
}

TEST(ExportPictureRect, LetterboxedFittedOrWhole) {
  // A portrait frame on a landscape output: letterboxed, centred.
  expect_rect(export_picture_rect(1920, 1080, 1080, 1920, false, false), 656.25f, 0, 607.5f, 1080);
  // Turned by a quarter it fills the output.
  expect_rect(export_picture_rect(1920, 1080, 1920, 1080, false, false), 0, 0, 1920, 1080);
  // With `fit` it covers the output and overflows it, centred.
  expect_rect(export_picture_rect(1920, 1080, 1080, 1920, false, true), 0, -1166.6666f, 1920, 3413.3333f);
  // Spherical pictures and frames of unknown size take the whole output.
  expect_rect(export_picture_rect(1280, 720, 4000, 2000, true, false), 0, 0, 1280, 720);
  expect_rect(export_picture_rect(1280, 720, 0, 720, false, false), 0, 0, 1280, 720);
}

TEST(ExportOverlaySwitch, OnlyOffWordsTurnItOff) {
  for (const char* off : {"0", "no", "OFF", " off ", "False", "\toff\n"}) EXPECT_FALSE(overlay_switch_on(off)) << off;
  for (const char* on : {"1", "yes", "", "of", "\xff"}) EXPECT_TRUE(overlay_switch_on(on)) << on;
  EXPECT_TRUE(overlay_switch_on(std::nullopt));
}

TEST(ExportOverlayPlacement, AutomaticScaleOriginAndWidth) {
  const OverlayScale automatic = OverlayScale::automatic();
  EXPECT_FLOAT_EQ(place_export_overlay(1920, 1080, 0, 0, automatic, 5).scale, 1.0f);
  EXPECT_NEAR(place_export_overlay(1920, 1080, 0, 0, automatic, 20).scale, 0.645f, 0.001f);
  EXPECT_FLOAT_EQ(place_export_overlay(1920, 1080, 0, 0, OverlayScale::fixed(1.5f), 20).scale, 1.5f);
  EXPECT_FLOAT_EQ(place_export_overlay(1920, 1080, 0, 0, OverlayScale::fixed(-1), 20).scale, 1.0f);

  // The origin is held inside the output; the width is what is left, at least one column.
  const OverlayPlacement p = place_export_overlay(1920, 1080, 5000, -3, OverlayScale::fixed(1), 1);
  EXPECT_FLOAT_EQ(p.x, 1920);
  EXPECT_FLOAT_EQ(p.y, 0);
  EXPECT_FLOAT_EQ(p.max_width, 92);
  EXPECT_FLOAT_EQ(place_export_overlay(1920, 1080, std::nanf(""), 40, OverlayScale::fixed(1), 1).x, 0);

  // Once measured, the overlay moves back inside.
  OverlayPlacement q = p;
  keep_overlay_inside(q, 1920, 1080, 5000, 900, 400, 300);
  EXPECT_FLOAT_EQ(q.x, 1520);
  EXPECT_FLOAT_EQ(q.y, 780);
  keep_overlay_inside(q, 1920, 1080, std::numeric_limits<float>::infinity(), 10, 400, 300);
  EXPECT_FLOAT_EQ(q.x, 0);
  EXPECT_FLOAT_EQ(q.y, 10);
}

}  // namespace compose_layout_test
}  // namespace
}  // namespace present

namespace present {
namespace {
namespace compose_layout_test {

// A frame between gravity samples is levelled with the direction the level state last knew.
TEST(LevelExportFrame, FramesWithoutASampleKeepTheLastDirection) {
  const datasource::Vec3 tilted{0.3, -0.9, 0.1};
  struct Step {
    double local;
    std::optional<datasource::Vec3> gravity;
    bool decided;
    bool levelled;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"a sample, then frames without", {{0.0, tilted, true, true}, {0.1, std::nullopt, true, true}, {0.2, std::nullopt, true, true}}},
      {"nothing known yet", {{0.0, std::nullopt, true, false}, {0.1, tilted, true, true}}},
      {"levelling not decided, state still fed", {{0.0, tilted, false, false}, {0.1, std::nullopt, true, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    datasource::LevelState level;
    for (const Step& step : c.steps) {
      const auto rotation = level_export_frame(level, step.local, step.gravity, step.decided);
      ASSERT_EQ(rotation.has_value(), step.levelled) << step.local;
      if (!rotation) continue;
      // Straight down in the picture goes where gravity last pointed.
      const datasource::Vec3 down = datasource::rotate(*rotation, datasource::kGravityDown);
      const datasource::Vec3 expected = datasource::normalised(tilted);
      EXPECT_NEAR(down.x, expected.x, 1e-9) << step.local;
      EXPECT_NEAR(down.y, expected.y, 1e-9) << step.local;
      EXPECT_NEAR(down.z, expected.z, 1e-9) << step.local;
    }
  }
}

}  // namespace compose_layout_test
}  // namespace
}  // namespace present
