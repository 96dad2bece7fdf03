/*
 * Tests the timeline's colour helpers and selection filtering. The first test checks
 * blend_toward_grey against fixed results and leg_style's arrows. The second checks that
 * selection_coverage_band keeps only the selected entries of a plan's group.
 */
#include "present/timeline/timeline_colours.h"

#include <gtest/gtest.h>

#include "present/media/media_plans.h"

namespace present {
namespace {

TEST(TimelineColours, FillsMixedTowardGrey) {
  const struct {
    Rgb in;
    double f;
    Rgb out;
  } cases[] = {
      {leg_style(LegKind::Upwind).colour, 0.3, pack_rgb(82, 82, 136)},
      {leg_style(LegKind::Downwind).colour, 0.3, pack_rgb(136, 98, 59)},  // 59.4999…, not 60
      {leg_style(LegKind::Reach).colour, 0.5, pack_rgb(114, 89, 67)},
      {leg_style(LegKind::Leg).colour, 0.5, pack_rgb(113, 113, 113)},
      {pack_rgb(20, 208, 57), 0.5, pack_rgb(53, 147, 71)},
      {pack_rgb(208, 20, 20), 0.5, pack_rgb(147, 53, 53)},
      {pack_rgb(127, 127, 127), 0.22, pack_rgb(94, 94, 94)},
      {pack_rgb(255, 0, 255), 2, pack_rgb(255, 0, 255)},  // clamped
  };
  // On failure the input colour is printed, to show which case broke.
  for (const auto& c : cases) EXPECT_EQ(blend_toward_grey(c.in, c.f), c.out) << c.in;
  // Each style's own mix must reproduce that kind's result in the table above.
  for (LegKind kind : {LegKind::Upwind, LegKind::Downwind, LegKind::Reach, LegKind::Leg}) {
    const LegStyle style = leg_style(kind);
    EXPECT_EQ(blend_toward_grey(style.colour, style.mix),
              (kind == LegKind::Upwind     ? pack_rgb(82, 82, 136)
               : kind == LegKind::Downwind ? pack_rgb(136, 98, 59)
               : kind == LegKind::Reach    ? pack_rgb(114, 89, 67)
                                           : pack_rgb(113, 113, 113)));
  }
  EXPECT_EQ(leg_style(LegKind::Leg).arrow, LegArrow::None);
  EXPECT_EQ(leg_style(LegKind::Downwind).arrow, LegArrow::Down);
}

TEST(SelectionCoverageBand, KeepsOnlyTheSelectedFilesOfTheGroup) {
  MediaGroupPlan plan;
  plan.group_index = 2;
  plan.key = "g";
  plan.label = "Bow";
  // From the expectations, only b.jpg (group 2, index 1) is selected, and it is a still at 300.
  // The other spans' indices 0 and 3 appear only under groups 1 and 3.
  plan.spans = {{"a.mp4", {}, 100, 50, 2, 0}, {"b.jpg", {}, 300, 0, 2, 1, false, true}, {"c.mp4", {}, 400, 10, 2, 3}};
  plan.unresolved = {{"g", "Bow / d", "d", "d.mp4", 4, 500, 20}};
  plan.audio = {{5, 600, 30}};
  const SelectedFiles selected = {{1, 0}, {2, 1}, {2, 4}, {2, 5}, {3, 3}};
  const CoverageBand band = selection_coverage_band(plan, selected);
  EXPECT_EQ(band.key, "g");
  EXPECT_TRUE(band.video.empty());
  EXPECT_EQ(band.stills, (std::vector<double>{300}));
  // The unresolved entry and the audio entry, indices 4 and 5, come out as ranges from their start
  // to start plus length: 500..520 and 600..630.
  EXPECT_EQ(band.unresolved, (std::vector<TimeRange>{{500, 520}}));
  EXPECT_EQ(band.audio, (std::vector<TimeRange>{{600, 630}}));
  // Nothing selected of this group, no group index, or no selection: empty lists.
  EXPECT_EQ(selection_coverage_band(plan, {{1, 0}}).stills.size(), 0u);
  // Without a group index, no entry matches the selection.
  plan.group_index.reset();
  EXPECT_TRUE(selection_coverage_band(plan, selected).stills.empty());
  plan.group_index = 2;
  EXPECT_TRUE(selection_coverage_band(plan, {}).audio.empty());
}

}  // namespace
}  // namespace present
