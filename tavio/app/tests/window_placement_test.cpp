/*
 * Exercises the pure window-placement functions through case tables run under SCOPED_TRACE.
 * restore_window_position checks a remembered frame against a minimum size, finiteness and overlap
 * with the known monitors, and either applies it or drops the position with an off-screen line.
 * place_new_view centres a new view on the reference frame's monitor and steps it down and right
 * per open window. The remaining tests pin the title text, the document's display name and the
 * conversion of platform monitors to MonitorRect.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tavio/app/core/window_placement.h"

namespace tavio {
namespace {

using platform::LogicalPosition;

// One row of the restore table: the inputs, then the expected inner size, the expected position
// (nullopt when the OS is left to place the window) and whether an off-screen line is produced.
struct RestoreCase {
  const char* name;
  std::optional<WindowFrame> frame;
  std::vector<MonitorRect> monitors;
  double width, height;
  std::optional<LogicalPosition> position;
  bool off_screen_line;
};

// kRight sits directly right of kLeft, starting at x 1920, and is smaller, so a frame at x 2000 is
// on a monitor only when both are listed.
const MonitorRect kLeft{0, 0, 1920, 1080};
const MonitorRect kRight{1920, 0, 1280, 1024};

// Read from the rows: a frame under 50 in either dimension or with a NaN coordinate is ignored
// silently, leaving the default 1280 x 760 and no position; on kLeft a frame 800 wide needs more
// than 100 pixels of horizontal overlap (120 passes), a frame only 100 wide passes with 100, and
// 40 pixels of height must stay on screen (y 1040 leaves 1080 - 1040 = 40, y 1041 only 39).
TEST(RestoreWindowPositionTest, Table) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<RestoreCase> cases = {
      {"no frame", std::nullopt, {kLeft}, 1280, 760, std::nullopt, false},
      {"40 x 600 is too narrow", WindowFrame{10, 10, 40, 600}, {kLeft}, 1280, 760, std::nullopt, false},
      {"600 x 49 is too low", WindowFrame{10, 10, 600, 49}, {kLeft}, 1280, 760, std::nullopt, false},
      {"50 x 50 is usable", WindowFrame{10, 20, 50, 50}, {kLeft}, 50, 50, LogicalPosition{10, 20}, false},
      {"not finite", WindowFrame{nan, 10, 800, 600}, {kLeft}, 1280, 760, std::nullopt, false},
      {"on the second monitor", WindowFrame{2000, 100, 800, 600}, {kLeft, kRight}, 800, 600,
       LogicalPosition{2000, 100}, false},
      {"monitor unplugged", WindowFrame{2000, 100, 800, 600}, {kLeft}, 800, 600, std::nullopt, true},
      {"no monitors: applied unchanged", WindowFrame{2000, 100, 800, 600}, {}, 800, 600, LogicalPosition{2000, 100},
       false},
      // 100 pixels of the frame overlap the monitor across.
      {"width 100 overlapping 100", WindowFrame{1820, 100, 100, 300}, {kLeft}, 100, 300, LogicalPosition{1820, 100},
       false},
      {"width 800 overlapping 100", WindowFrame{1820, 100, 800, 300}, {kLeft}, 800, 300, std::nullopt, true},
      {"width 800 overlapping 120", WindowFrame{1800, 100, 800, 300}, {kLeft}, 800, 300, LogicalPosition{1800, 100},
       false},
      {"only 39 down", WindowFrame{100, 1041, 800, 300}, {kLeft}, 800, 300, std::nullopt, true},
      {"40 down", WindowFrame{100, 1040, 800, 300}, {kLeft}, 800, 300, LogicalPosition{100, 1040}, false},
  };
  for (const RestoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    platform::WindowAttributes start = new_window_attributes(false);
    // A start position of 1,1 makes every nullopt row prove that the function clears the position,
    // not merely leaves an unset one alone.
    start.position = LogicalPosition{1, 1};
    const Placement placement = restore_window_position(start, c.frame, c.monitors);
    EXPECT_EQ(placement.attributes.inner_size.width, c.width);
    EXPECT_EQ(placement.attributes.inner_size.height, c.height);
    ASSERT_EQ(placement.attributes.position.has_value(), c.position.has_value());
    if (c.position) {
      EXPECT_EQ(placement.attributes.position->x, c.position->x);
      EXPECT_EQ(placement.attributes.position->y, c.position->y);
    }
    EXPECT_EQ(!placement.off_screen_line.empty(), c.off_screen_line);
    // The title from new_window_attributes(false) must come through every case unchanged.
    EXPECT_EQ(placement.attributes.title, "Orvan Tavio 3.0.0-alpha.4");
  }
}

TEST(RestoreWindowPositionTest, OffScreenLineNamesThePositionInShortestForm) {
  // Whole numbers print without a decimal part and fractions with only the digits needed, e.g.
  // 5000.5 and 0.1.
  const Placement whole = restore_window_position({}, WindowFrame{5000, -20, 800, 600}, {kLeft});
  EXPECT_EQ(whole.off_screen_line, "remembered window position 5000,-20 is off-screen — letting the OS place it");
  const Placement fraction = restore_window_position({}, WindowFrame{5000.5, 0.1, 800, 600}, {kLeft});
  EXPECT_EQ(fraction.off_screen_line, "remembered window position 5000.5,0.1 is off-screen — letting the OS place it");
}

struct CascadeCase {
  const char* name;
  std::optional<WindowFrame> reference;
  std::size_t open;
  std::vector<MonitorRect> monitors;
  std::optional<LogicalPosition> position;
};

TEST(PlaceNewViewTest, Table) {
  const MonitorRect small{0, 0, 1366, 768};
  // The expected centre on kRight: x = 1920 + (1280 - 700) / 2 = 2210, y = (1024 - 500) / 2 = 262.
  const double cx = 1920 + (1280 - 700) / 2.0;
  const double cy = (1024 - 500) / 2.0;
  // The offset is 24 per open window past the first (open 2 gives 24, open 6 gives 120); without a
  // usable reference the first monitor is used, e.g. (1920 - 700) / 2 = 610 and (1080 - 500) / 2 =
  // 290; on the 1366 x 768 monitor the centre is 333, 134, and an offset of 144 that would pass
  // the bottom falls back to it.
  const std::vector<CascadeCase> cases = {
      {"second window centred on the focused window's monitor", WindowFrame{2100, 50, 700, 500}, 1, {kLeft, kRight},
       LogicalPosition{cx, cy}},
      {"third window 24 down and right", WindowFrame{2100, 50, 700, 500}, 2, {kLeft, kRight},
       LogicalPosition{cx + 24, cy + 24}},
      {"no reference: first monitor", std::nullopt, 0, {kLeft, kRight}, LogicalPosition{610, 290}},
      {"reference on no monitor: first monitor", WindowFrame{-3000, 0, 700, 500}, 1, {kLeft, kRight},
       LogicalPosition{610, 290}},
      // Seven open: offset 144 reaches past the bottom (134 + 144 + 500 > 768).
      {"eighth window on 1366 x 768", WindowFrame{10, 10, 700, 500}, 7, {small}, LogicalPosition{333, 134}},
      {"seventh window on 1366 x 768 still fits", WindowFrame{10, 10, 700, 500}, 6, {small},
       LogicalPosition{333 + 120, 134 + 120}},
      {"no monitors: the OS places it", WindowFrame{10, 10, 700, 500}, 3, {}, std::nullopt},
  };
  for (const CascadeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::WindowAttributes a = place_new_view(new_window_attributes(false), c.reference, c.open, c.monitors);
    // The size always stays the 700 x 500 of new_window_attributes; only the position varies.
    EXPECT_EQ(a.inner_size.width, 700);
    EXPECT_EQ(a.inner_size.height, 500);
    ASSERT_EQ(a.position.has_value(), c.position.has_value());
    if (c.position) {
      EXPECT_EQ(a.position->x, c.position->x);
      EXPECT_EQ(a.position->y, c.position->y);
    }
  }
}

// The document name, when not empty, goes before an em dash, and a second instance adds its suffix
// after the version.
TEST(WindowTitleTest, Table) {
  EXPECT_EQ(window_title("", false), "Orvan Tavio 3.0.0-alpha.4");
  EXPECT_EQ(window_title("race.tvd3", false), "race.tvd3 — Orvan Tavio 3.0.0-alpha.4");
  EXPECT_EQ(window_title("", true), "Orvan Tavio 3.0.0-alpha.4 (2nd instance)");
  EXPECT_EQ(window_title("race.tvd3", true), "race.tvd3 — Orvan Tavio 3.0.0-alpha.4 (2nd instance)");
}

// The file name is used; a path with no file name, or an empty one, falls back to the second
// argument; an invalid UTF-8 byte becomes the replacement character EF BF BD while valid UTF-8 is
// kept.
TEST(WindowTitleTest, DocumentDisplayName) {
  EXPECT_EQ(document_display_name("/home/coach/races/race.tvd3", "Regatta"), "race.tvd3");
  EXPECT_EQ(document_display_name("/home/coach/races/", "Regatta"), "Regatta");
  EXPECT_EQ(document_display_name("", "Regatta"), "Regatta");
  EXPECT_EQ(document_display_name("/r/b\xff.tvd3", ""), "b\xEF\xBF\xBD.tvd3");
  EXPECT_EQ(document_display_name("/r/h\xC3\xA9.tvd3", ""), "h\xC3\xA9.tvd3");
}

// A second instance's attributes carry the suffixed title and a 500 x 340 minimum inner size.
TEST(WindowAttributesTest, MinimumSizeAndMonitorScale) {
  const platform::WindowAttributes a = new_window_attributes(true);
  ASSERT_TRUE(a.min_inner_size);
  EXPECT_EQ(a.min_inner_size->width, 500);
  EXPECT_EQ(a.min_inner_size->height, 340);
  EXPECT_EQ(a.title, "Orvan Tavio 3.0.0-alpha.4 (2nd instance)");
  // The monitor with 192.0 has its position and size halved in the expected rect, while the one
  // whose field is nullopt is passed through unscaled, and order is kept.
  platform::Monitor scaled{"a", 3840, 0, 3840, 2160, 192.0, 60.0};
  platform::Monitor plain{"b", 0, 0, 1920, 1080, std::nullopt, std::nullopt};
  EXPECT_EQ(monitor_rects({scaled, plain}),
            (std::vector<MonitorRect>{{1920, 0, 1920, 1080}, {0, 0, 1920, 1080}}));
}

}  // namespace
}  // namespace tavio
