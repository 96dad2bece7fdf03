/*
 * Checks how the number pane draws by driving a window that holds a single number pane.
 * open_number_pane builds the driver, gives the pane a metric list and sets its area. Each test
 * then runs a pass and a capture and counts body pixels near an expected colour with count_near.
 * The first test rebuilds the overlay rows from the app's own model to learn which boat colours
 * must appear. The second test looks for text in the body's middle band when the list is empty.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "present/layout/geometry.h"
#include "present/layout/layout.h"
#include "present/overlay/lift_dark_colour.h"
#include "present/overlay/overlay_rows.h"
#include "present/panes/pane_frame.h"
#include "present/tests/layout_test_support.h"
#include "tavio/app/tests/support/pane_area_driver.h"

namespace tavio {
namespace {
namespace number_pane_test {

using namespace present::testing_support;
using present::PaneKind;
using testing::PaneAreaDriver;
using testing::Rgb8;

constexpr present::Rect kArea{0, 0, 800, 400};

// Counts the pixels inside body whose red, green and blue each lie within tolerance of colour. The
// rect's edges are truncated to int before the loop.
int count_near(const PaneAreaDriver& d, present::Rect body, Rgb8 colour, int tolerance) {
  int n = 0;
  for (int y = static_cast<int>(body.y); y < static_cast<int>(body.y + body.height); ++y) {
    for (int x = static_cast<int>(body.x); x < static_cast<int>(body.x + body.width); ++x) {
      const Rgb8 p = d.pixel(x, y);
      n += std::abs(p.r - colour.r) <= tolerance && std::abs(p.g - colour.g) <= tolerance &&
                   std::abs(p.b - colour.b) <= tolerance
               ? 1
               : 0;
    }
  }
  return n;
}

// driver is an out-parameter that owns the PaneAreaDriver, so the returned reference stays valid
// for as long as the caller keeps the pointer.
PaneAreaDriver& open_number_pane(std::unique_ptr<PaneAreaDriver>& driver, std::vector<std::string> channels) {
  driver = std::make_unique<PaneAreaDriver>("number-pane", layout_of(pane(0, PaneKind::Number), 1));
  present::MetricSet set;
  set.auto_preset = false;
  for (const std::string& name : channels) set.before_gun.push_back(present::Metric::for_channel(name));
  // The same channel list is used both before and after the gun.
  set.after_gun = set.before_gun;
  driver->window().layout.leaf(0)->metrics = set;
  driver->set_area(kArea);
  return *driver;
}

TEST(NumberPaneTest, ValuesAppearInEachSelectedBoatsColour) {
  std::unique_ptr<PaneAreaDriver> driver;
  PaneAreaDriver& d = open_number_pane(driver, {"SOG"});
  d.pass();
  d.capture();
  App& app = d.app();
  present::AnalysisModel& analysis = app.document->model.analysis;
  // The rows use the window's boat selection, or the model's primary boats when there is none, at
  // the document clock's current time.
  const auto rows = present::build_overlay_rows(
      analysis, d.window().boat_selection.value_or(analysis.primary_boats), {present::Metric::for_channel("SOG")},
      app.document->clock.now(), app.state.settings.value_sampling, app.state.settings.boat_colors);
  ASSERT_FALSE(rows.empty());
  const present::Rect body = present::pane_frame(kArea).body;
  for (const present::OverlayRow& row : rows) {
    // The expected pixels use the lifted colour, not the row's raw colour. A row counts as shown
    // when more than 20 body pixels match it within 8 per channel.
    const present::Rgb c = present::lift_dark_colour(row.colour);
    EXPECT_GT(count_near(d, body, Rgb8{present::red_of(c), present::green_of(c), present::blue_of(c)}, 8), 20)
        << row.key;
  }
  EXPECT_EQ(d.pixel(static_cast<int>(body.x + body.width) - 2, static_cast<int>(body.y + body.height) - 2),
            (Rgb8{16, 20, 26}));
}

TEST(NumberPaneTest, EmptyMetricListShowsOnlyItsText) {
  std::unique_ptr<PaneAreaDriver> driver;
  PaneAreaDriver& d = open_number_pane(driver, {});
  d.pass();
  d.capture();
  const present::Rect body = present::pane_frame(kArea).body;
  // A band 16 pixels tall, centred on the body's vertical midpoint, running from half the height
  // minus 8 to half the height plus 8.
  const present::Rect middle{body.x, body.y + body.height * 0.5f - 8, body.width, 16};
  EXPECT_GT(count_near(d, middle, Rgb8{120, 120, 120}, 12), 20);
  EXPECT_EQ(count_near(d, body, Rgb8{150, 150, 150}, 4), 0);  // no tile captions
}

}  // namespace number_pane_test
}  // namespace
}  // namespace tavio
