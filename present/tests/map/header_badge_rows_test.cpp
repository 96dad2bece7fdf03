// Texts and choice rows of the map and chart header badges.

#include <gtest/gtest.h>

#include "present/map/header_badge_rows.h"

namespace present {
namespace {

TEST(HeaderBadgeRows, WindowBadgeTexts) {
  // Side 0 is the back side, marked with a leading «, and side 1 the ahead side, with a trailing
  // »; 150 seconds reads as "2m30s", so whole minutes and the leftover seconds are joined.
  EXPECT_EQ(time_window_badge_text(0, 30, 30), "«30s");
  EXPECT_EQ(time_window_badge_text(1, 30, 30), "30s»");
  EXPECT_EQ(time_window_badge_text(0, 150, 15), "«2m30s");
  // The hover text changes with the side and with whether the badge belongs to a map tail or a
  // chart window.
  EXPECT_EQ(time_window_badge_hover(0, TimeWindowKind::MapTail),
            "How far behind the playhead this track reaches — click to change");
  EXPECT_EQ(time_window_badge_hover(1, TimeWindowKind::ChartWindow),
            "How far ahead of the playhead this chart reaches — click to change");
}

TEST(HeaderBadgeRows, PresetZeroIsDisabledOnlyWhenTheOtherSideIsZero) {
  // With the other side at zero, picking zero would leave nothing to draw, so only the "0" row is
  // disabled. The nine rows run from 0 up to 10m, and the row for the current 60 s (index 5) is
  // checked.
  const auto rows = time_window_preset_rows(60, 0, 0);
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[0].label, "0");
  EXPECT_FALSE(rows[0].enabled);
  EXPECT_EQ(rows[0].disabled_hover, "Both sides cannot be zero — there would be nothing to draw");
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_TRUE(rows[i].enabled) << i;
  EXPECT_TRUE(rows[5].checked);  // 60
  EXPECT_EQ(rows[6].label, "2m");
  EXPECT_EQ(rows[8].label, "10m");
  // Once the other side is non-zero, every preset, zero included, can be chosen.
  for (const auto& row : time_window_preset_rows(60, 15, 1)) EXPECT_TRUE(row.enabled);
  EXPECT_EQ(time_window_editor_title(1), "After playback time");
}

TEST(HeaderBadgeRows, BearingHoverAndRows) {
  // Course up is chosen but not available, so the hover says the map falls back to north up. A
  // start_line_up of -10 shows wrapped as 350°.
  BearingChoices c;
  c.chosen = MapBearing::CourseUp;
  c.available = false;
  c.has_twd = true;
  c.start_line_up = -10;
  EXPECT_EQ(map_bearing_badge_hover(c),
            "Course up — not available here, so the map is north up\nClick to change which way the map points");
  const auto rows = map_bearing_rows(c);
  ASSERT_EQ(rows.size(), 5u);
  // The chosen course-up row stays checked even while disabled, and it shows no bearing.
  EXPECT_TRUE(rows[0].checked);
  EXPECT_FALSE(rows[0].enabled);
  EXPECT_EQ(rows[0].right_text, "");
  EXPECT_EQ(rows[0].disabled_hover, "This document's course has no start line and weather mark");
  EXPECT_EQ(rows[1].right_text, "350°");
  EXPECT_TRUE(rows[2].enabled);
  EXPECT_EQ(rows[2].right_text, "—");  // a TWD channel but no value yet
  EXPECT_EQ(rows[4].right_text, "000°");
  c.chosen = MapBearing::AvgTwdUp;
  c.available = true;
  // 359.6 rounds up and wraps to 000° rather than showing 360°.
  c.bearing_in_force = 359.6;
  EXPECT_EQ(map_bearing_badge_hover(c), "Average TWD up — 000° is up\nClick to change which way the map points");
  // Without a TWD channel, row 3 is disabled and gets its own reason.
  c.has_twd = false;
  EXPECT_EQ(map_bearing_rows(c)[3].disabled_hover, "This document has no TWD channel");
}

TEST(HeaderBadgeRows, TrackRange) {
  // rfind(prefix, 0) == 0 tests only that the hover begins with the sentence for that range.
  EXPECT_EQ(track_range_badge_hover("Pre-start").rfind("Tactical tracks span the pre-start window. The track", 0), 0u);
  EXPECT_EQ(track_range_badge_hover("Leg").rfind("Tactical tracks span the current leg.", 0), 0u);
  // The tail row's label carries both window lengths, and only the chosen range is checked.
  const auto rows = track_range_rows(MapRange::Tail, 60, 15);
  EXPECT_EQ(rows[0].label, "Whole leg");
  EXPECT_EQ(rows[1].label, "Tail (60s / 15s)");
  EXPECT_TRUE(rows[1].checked);
  EXPECT_FALSE(rows[0].checked);
}

}  // namespace
}  // namespace present
