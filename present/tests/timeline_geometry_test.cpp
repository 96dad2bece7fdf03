#include "present/timeline/timeline_geometry.h"

#include <gtest/gtest.h>

namespace present {
namespace {

TEST(TimelineGeometry, TrackAndRowHeightsByGroupCountAndVisibility) {
  struct Case {
    std::size_t groups;
    bool collapsed;
    float track, data, height, label;
  };
  const Case cases[] = {
      {0, false, 15, 15, 56, 9.3f},       // no tracks: the "Data" row right under the axis strip
      {1, false, 15, 15, 71, 9.3f},
      {10, false, 15, 15, 206, 9.3f},
      {11, false, 150.0f / 11, 150.0f / 11, 150 + 41 + 150.0f / 11, 0.62f * 150 / 11},
      {20, false, 9, 12, 233, 8},          // 7.5 pt rows would be too low: 9 pt each
      {4, true, 3.75f, 15, 71, 9.3f},
      {0, true, 15, 15, 56, 9.3f},
  };
  for (const Case& c : cases) {
    const TimelineGeometry g = timeline_geometry(10, 100, 400, c.groups, c.collapsed);
    EXPECT_FLOAT_EQ(g.track_height, c.track) << c.groups << " " << c.collapsed;
    EXPECT_FLOAT_EQ(g.data_height, c.data) << c.groups;
    EXPECT_FLOAT_EQ(g.height(), c.height) << c.groups;
    EXPECT_FLOAT_EQ(g.label_size, c.label) << c.groups;
    EXPECT_FLOAT_EQ(g.tracks_top, 120);
    EXPECT_FLOAT_EQ(g.data_top, 120 + static_cast<float>(c.groups) * c.track + 3);
    EXPECT_FLOAT_EQ(g.data_bottom, g.data_top + c.data);
  }
}

TEST(TimelineGeometry, HeaderColumnIsTwoFifthsUpTo104) {
  const struct {
    float width, header;
  } cases[] = {{200, 80}, {260, 104}, {400, 104}, {0, 0}};
  for (const auto& c : cases) {
    const TimelineGeometry g = timeline_geometry(5, 0, c.width, 3, false);
    EXPECT_FLOAT_EQ(g.header_width, c.header) << c.width;
    EXPECT_FLOAT_EQ(g.track_left, 5 + c.header);
    EXPECT_FLOAT_EQ(g.track_width, std::max(c.width - c.header, 1.0f));
  }
}

TEST(TimelineGeometry, TimesAndPositionsMapAcrossTheTrackArea) {
  const TimelineGeometry g = timeline_geometry(0, 0, 400, 2, false);  // track area 104..400
  const TimelineView view{1000, 1296};
  EXPECT_FLOAT_EQ(x_of_time(g, view, 1000), 104);
  EXPECT_FLOAT_EQ(x_of_time(g, view, 1148), 252);
  EXPECT_FLOAT_EQ(x_of_time(g, view, 0), 104 - 0.05f * 296);      // at most 5 % beyond the edges
  EXPECT_FLOAT_EQ(x_of_time(g, view, 9999), 104 + 1.05f * 296);
  EXPECT_DOUBLE_EQ(time_at_x(g, view, 252), 1148);
  EXPECT_DOUBLE_EQ(time_at_x(g, view, 0), 1000);  // pointer times stay inside the view
  EXPECT_DOUBLE_EQ(time_at_x(g, view, 900), 1296);
  EXPECT_FLOAT_EQ(g.clamp_to_track(50), 104);
  EXPECT_FLOAT_EQ(g.clamp_to_track(500), 400);
  // An empty view still maps.
  EXPECT_DOUBLE_EQ(time_at_x(g, TimelineView{5, 5}, 400), 5 + 1e-9);
}

TEST(TimelineGeometry, TickLabelsAndThePlayheadClockStayOnTheStrip) {
  const TimelineGeometry g = timeline_geometry(0, 0, 400, 2, false);  // track area 104..400
  EXPECT_FLOAT_EQ(tick_label_left(g, 110, 30), 110);   // within 16 pt of the left edge
  EXPECT_FLOAT_EQ(tick_label_left(g, 390, 30), 360);   // within 16 pt of the right edge
  EXPECT_FLOAT_EQ(tick_label_left(g, 250, 30), 235);
  EXPECT_FLOAT_EQ(playhead_clock_left(g, 250, 60), 220);
  EXPECT_FLOAT_EQ(playhead_clock_left(g, 104, 60), 107);
  EXPECT_FLOAT_EQ(playhead_clock_left(g, 400, 60), 337);
  // A track area narrower than the text: 3 pt into the track area.
  const TimelineGeometry narrow = timeline_geometry(0, 0, 100, 2, false);  // track area 40..100
  EXPECT_FLOAT_EQ(playhead_clock_left(narrow, 90, 80), 43);
}

}  // namespace
}  // namespace present
