/*
 * Tests a chart pane that fills an 800 by 400 area, drawn headless through a PaneAreaDriver.
 * open() must run first, because it makes the driver, the pane's metric set, the time window and
 * the body rect that every helper and test reads. The plot helpers take the plot rectangle from
 * the pane body, with fixed margins of 34 on the left, 68 on the right and 10 at the top and
 * bottom. Tests either capture pixels and match them against the marker and fill colours, or click
 * and read the SeekTo actions that the click returns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "present/layout/layout.h"
#include "present/panes/pane_frame.h"
#include "present/tests/layout_test_support.h"
#include "tavio/app/tests/support/pane_area_driver.h"

namespace tavio {
namespace {
namespace chart_pane_test {

using namespace present::testing_support;
using present::PaneKind;
using testing::actions_of;
using testing::PaneAreaDriver;
using testing::Rgb8;

constexpr Rgb8 kMarker{220, 60, 55};
constexpr Rgb8 kBodyFill{16, 20, 26};
constexpr present::Rect kArea{0, 0, 800, 400};

// Each channel must differ by at most tolerance, so {223, 58, 55} is near kMarker {220, 60, 55} at
// tolerance 4, but {226, 60, 55} is not.
bool near(Rgb8 a, Rgb8 b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// One chart pane over the whole area, showing `metrics` before and after the gun.
class ChartPaneTest : public ::testing::Test {
 protected:
  // Replaces any earlier driver. d() and the plot helpers rely on driver_ and body_, which are set
  // here.
  void open(std::vector<std::string> channels) {
    driver_ = std::make_unique<PaneAreaDriver>("chart-pane", layout_of(pane(0, PaneKind::Chart), 1));
    present::MetricSet set;
    set.auto_preset = false;
    for (const std::string& name : channels) set.before_gun.push_back(present::Metric::for_channel(name));
    // Before and after the gun get the same channels, so the pane shows them wherever the playhead
    // stands.
    set.after_gun = set.before_gun;
    d().window().layout.leaf(0)->metrics = set;
    d().set_area(kArea);
    // Read after set_area. When the layout has no chart window, both spans fall back to 30
    // seconds.
    const auto span = d().window().layout.time_window(0, present::TimeWindowKind::ChartWindow);
    before_ = span ? span->before_secs : 30.0;
    after_ = span ? span->after_secs : 30.0;
    // The pane covers all of kArea, so its body comes straight from the frame of that rect.
    body_ = present::pane_frame(kArea).body;
  }
  PaneAreaDriver& d() { return *driver_; }
  double playhead() { return d().app().document->clock.now(); }

  // The plot of a single strip filling the body.
  float plot_x0() const { return body_.x + 34.0f; }
  // For example, a body 800 wide leaves a plot 800 - 34 - 68 = 698 wide.
  float plot_width() const { return body_.width - 34.0f - 68.0f; }
  float plot_y0() const { return body_.y + 10.0f; }
  float plot_height() const { return body_.height - 20.0f; }

  std::unique_ptr<PaneAreaDriver> driver_;
  double before_ = 30.0;
  double after_ = 30.0;
  present::Rect body_;
};

TEST_F(ChartPaneTest, PlayheadMarkerStandsWhereTheWindowPutsIt) {
  open({"SOG"});
  d().pass();
  d().capture();
  // The marker stands before_ / (before_ + after_) of the way across. With 30 seconds on each
  // side, x0 = 34 and width 698, this gives floor(34 + 0.5 * 698) = 383.
  const int x = static_cast<int>(std::floor(plot_x0() + before_ / (before_ + after_) * plot_width()));
  int marker_rows = 0;
  const int top = static_cast<int>(std::ceil(plot_y0()));
  // The top is rounded up and the bottom truncated, so every scanned row lies inside the plot.
  const int bottom = static_cast<int>(plot_y0() + plot_height());
  for (int y = top; y < bottom; ++y) marker_rows += near(d().pixel(x, y), kMarker, 4) ? 1 : 0;
  // Lines and labels may cross it in a few rows.
  EXPECT_GT(marker_rows, (bottom - top) * 8 / 10);
  // Nowhere else in the plot's middle row is the marker's colour.
  const int mid = (top + bottom) / 2;
  // Columns within one pixel of the marker are skipped, because its antialiased edges may share
  // its colour.
  for (int other = static_cast<int>(plot_x0()); other < static_cast<int>(plot_x0() + plot_width()); ++other) {
    if (std::abs(other - x) > 1) EXPECT_FALSE(near(d().pixel(other, mid), kMarker, 4)) << other;
  }
  // Two points inside the body's top-right corner lies outside the plot, where only the plain body
  // fill should show.
  EXPECT_EQ(d().pixel(static_cast<int>(body_.x + body_.width) - 2, static_cast<int>(body_.y) + 2), kBodyFill);
}

TEST_F(ChartPaneTest, ClickInAStripSeeksToItsTime) {
  open({"SOG", "TWS"});
  const double t = playhead();
  // Two strips in one column (or two columns): the first strip's plot begins 34 points in.
  const auto at_start = actions_of<action::SeekTo>(d().click(plot_x0(), plot_y0() + 5));
  // A click at the plot's left edge maps to the window's start, which is before_ seconds before
  // the playhead.
  ASSERT_EQ(at_start.size(), 1u);
  EXPECT_NEAR(at_start[0].time, t - before_, 1e-6);
  // The click's actions are handed back by the driver, and none are left queued on the app.
  EXPECT_TRUE(d().app().pending_actions.empty());
  // Outside every plot (the left margin) nothing is sought.
  EXPECT_TRUE(actions_of<action::SeekTo>(d().click(body_.x + 10, plot_y0() + 5)).empty());
}

TEST_F(ChartPaneTest, ClickHalfwaySeeksToTheWindowsMiddle) {
  open({"SOG"});
  const double t = playhead();
  const auto seeks = actions_of<action::SeekTo>(d().click(plot_x0() + plot_width() * 0.5f, plot_y0() + plot_height() * 0.5f));
  ASSERT_EQ(seeks.size(), 1u);
  // The tolerance is wider here because the click point is a float that gets rounded to a pixel.
  EXPECT_NEAR(seeks[0].time, t - before_ + 0.5 * (before_ + after_), 1e-3);
}

TEST_F(ChartPaneTest, EmptyMetricListShowsOnlyItsText) {
  open({});
  d().pass();
  d().capture();
  int grey = 0;
  int marker = 0;
  // The grey placeholder text is looked for only within 8 rows of the body's middle row.
  const int cy = static_cast<int>(body_.y + body_.height * 0.5f);
  for (int y = static_cast<int>(body_.y); y < static_cast<int>(body_.y + body_.height); ++y) {
    for (int x = 0; x < 800; ++x) {
      const Rgb8 p = d().pixel(x, y);
      if (near(p, kMarker, 30)) ++marker;
      if (std::abs(y - cy) <= 8 && near(p, Rgb8{120, 120, 120}, 12)) ++grey;
    }
  }
  EXPECT_GT(grey, 20);
  // With no metrics there is no plot, so not even a loosely matched marker pixel may appear.
  EXPECT_EQ(marker, 0);
}

}  // namespace chart_pane_test
}  // namespace
}  // namespace tavio
