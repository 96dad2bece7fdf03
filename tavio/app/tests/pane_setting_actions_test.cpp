// The pane-setting actions on the sample race: a changed setting is recorded with the windows
// in "state.json"; the same value or a pane the layout lacks writes nothing; the map's zoom and
// tracking live in the window only; the timeline's visibility is not saved by the action.

#include "tavio/app/commands/pane_setting_actions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include "tavio/app/core/app.h"
#include "tavio/app/core/action_queue.h"
#include "tavio/app/tests/support/headless_app.h"

namespace tavio {
namespace {

using present::Layout;
using testing::HeadlessApp;

// A pane id the one-pane layout from SetUp does not hold; actions aimed at it must change nothing
// and write nothing.
constexpr PaneId kMissingPane = 999;

// Each test gets a fresh headless app with the sample open and its main window cut down to one map
// pane, whose id is kept in pane_.
class PaneSettingActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = std::make_unique<HeadlessApp>("tavio-pane-settings");
    run_->open_sample();
    // One map pane: every pane setting applies to it.
    window().layout = Layout::single_pane(present::PaneKind::Map);
    // The id is read back from the layout's first leaf, so the tests use whatever id single_pane
    // assigned instead of assuming one.
    pane_ = window().layout.leaves().front().pane;
  }
  App& app() { return run_->app(); }
  // The window is looked up again on each call, so a test always reads the main window's current
  // state.
  DocumentWindow& window() { return app().windows.at(*app().main_window); }
  std::filesystem::path state_file() const { return run_->state_dir().path() / "state.json"; }
  // The state file is deleted before the drain, so its existence afterwards says whether this
  // drain alone wrote it. The target defaults to the main window; a target that names no open
  // window stands for a window closed in the same turn.
  bool run_writes(std::vector<Action> actions, std::optional<WindowId> target = std::nullopt) {
    std::filesystem::remove(state_file());
    run_->drain(std::move(actions), target.value_or(*app().main_window));
    return std::filesystem::exists(state_file());
  }
  // Reads the saved state back and returns the first window's layout, or nullopt when no window
  // was saved.
  std::optional<present::PersistedLayout> saved_layout() const {
    const AppState saved = run_->state_dir().saved();
    if (saved.windows.empty()) return std::nullopt;
    return saved.windows.front().layout;
  }

  std::unique_ptr<HeadlessApp> run_;
  PaneId pane_ = 0;
};

// Each case changes its setting once, which must write exactly once and change the layout both in
// memory and in the saved file. Sending the same value again, or sending it to a missing pane,
// must write nothing and must not touch the analysis request.
TEST_F(PaneSettingActionsTest, LayoutSettersWriteOnceWhenTheValueChanges) {
  using present::MapColorMode;
  using present::MapMode;
  struct Case {
    const char* what;
    std::function<Action(PaneId)> make;
    // Whether the layout's value equals what the action asked for.
    std::function<bool(const Layout&, PaneId)> applied;
    // Set for the map mode, colour mode and colour metric; for these the action must replace
    // analysis.requested so the analysis derives its data again.
    bool refreshes_derived;
  };
  const Case cases[] = {
      {"fit", [](PaneId p) { return action::SetPaneFit{p, present::PaneFit::Fill}; },
       [](const Layout& l, PaneId p) { return l.fit_of(p) == present::PaneFit::Fill; }, false},
      {"chart window",
       [](PaneId p) { return action::SetPaneTimeWindow{p, 90, 30, 1}; },
       [](const Layout& l, PaneId p) {
         return l.time_window(p, present::TimeWindowKind::ChartWindow) == present::TimeWindow{90, 30};
       },
       false},
      {"bearing", [](PaneId p) { return action::SetMapBearing{p, present::MapBearing::NorthUp}; },
       [](const Layout& l, PaneId p) { return l.map_bearing_of(p) == present::MapBearing::NorthUp; }, false},
      {"map mode", [](PaneId p) { return action::SetMapMode{p, MapMode::Wind}; },
       [](const Layout& l, PaneId p) { return l.map_mode_of(p) == MapMode::Wind; }, true},
      {"range", [](PaneId p) { return action::SetMapRange{p, present::MapRange::Tail}; },
       [](const Layout& l, PaneId p) { return l.map_range_of(p) == present::MapRange::Tail; }, false},
      {"colour mode", [](PaneId p) { return action::SetMapColorMode{p, MapColorMode::Lifts}; },
       [](const Layout& l, PaneId p) { return l.map_color_mode_of(p) == MapColorMode::Lifts; }, true},
      {"colour metric",
       [](PaneId p) { return action::SetMapMetric{p, present::PerformanceMetric::BoatSpeedPercOfTarget}; },
       [](const Layout& l, PaneId p) {
         return l.map_metric_of(p) == present::PerformanceMetric::BoatSpeedPercOfTarget;
       },
       true},
      {"raw line", [](PaneId p) { return action::SetChartRaw{p, true}; },
       [](const Layout& l, PaneId p) { return l.chart_raw_of(p) == true; }, false},
      {"average line", [](PaneId p) { return action::SetChartAvg{p, true}; },
       [](const Layout& l, PaneId p) { return l.chart_avg_of(p) == true; }, false},
      {"overlay", [](PaneId p) { return action::SetShowOverlay{p, false}; },
       [](const Layout& l, PaneId p) { return l.show_overlay_of(p) == false; }, false},
  };
  // A sentinel request that no action would build; if the request still equals it after a drain,
  // the action asked for no refresh.
  const present::DerivedRequest untouched{{"no refresh since", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one pane and each leaves its value set, so this checks that the value the
    // case asks for is not already in force; otherwise the first run would not be a change.
    ASSERT_FALSE(c.applied(window().layout, pane_));
    present::AnalysisModel& analysis = app().document->model.analysis;
    analysis.requested = untouched;
    EXPECT_TRUE(run_writes({c.make(pane_)}));
    EXPECT_TRUE(c.applied(window().layout, pane_));
    // What was written is the changed layout.
    ASSERT_TRUE(saved_layout());
    // Round trip through the persisted form: from_persisted must yield a layout with the new
    // value.
    EXPECT_TRUE(c.applied(Layout::from_persisted(*saved_layout()), pane_));
    EXPECT_EQ(analysis.requested != untouched, c.refreshes_derived);

    // Reset so that any refresh caused by the repeated or misdirected action shows up in the check
    // below.
    analysis.requested = untouched;
    EXPECT_FALSE(run_writes({c.make(pane_)})) << "the same value again";
    EXPECT_FALSE(run_writes({c.make(kMissingPane)})) << "a pane the layout lacks";
    EXPECT_EQ(analysis.requested, untouched);
  }
}

// The action cleans its input before it compares, so the write decision uses the stored window.
// The cases run in order on one pane: -5 is stored as 1 and written; -5 again becomes the same {1,
// 0}, and so does 1, so neither writes; 100000 is capped at 86400; a NaN before-value becomes 0;
// 30.4 for kind 1 is stored as 30.
TEST_F(PaneSettingActionsTest, TimeWindowsCompareAsStored) {
  struct Case {
    double before;
    double after;
    // Index of the window kind; it is cast to TimeWindowKind for the read-back.
    std::uint8_t which;
    present::TimeWindow stored;
    bool writes;
  };
  const Case cases[] = {
      {-5, 0, 0, {1, 0}, true},
      {-5, 0, 0, {1, 0}, false},  // the same window once sanitised
      {1, 0, 0, {1, 0}, false},
      {100000, 0, 0, {86400, 0}, true},
      {std::numeric_limits<double>::quiet_NaN(), 20, 0, {0, 20}, true},
      {30.4, 0, 1, {30, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    EXPECT_EQ(run_writes({action::SetPaneTimeWindow{pane_, c.before, c.after, c.which}}), c.writes);
    EXPECT_EQ(window().layout.time_window(pane_, static_cast<present::TimeWindowKind>(c.which)), c.stored);
  }
  // No third kind of window.
  EXPECT_FALSE(run_writes({action::SetPaneTimeWindow{pane_, 50, 0, 2}}));
}

// Zoom lives only in the window's map view and is never saved. Two zooms of factor 2 in one drain
// multiply to a pending 4.0.
TEST_F(PaneSettingActionsTest, MapZoomIsPendingForTheNextFrameAndNeverSaved) {
  EXPECT_FALSE(run_writes({action::ZoomMap{pane_, 2}, action::ZoomMap{pane_, 2}}));
  EXPECT_EQ(window().map_views.at(pane_).pending_zoom, 4.0);
  // Zero, negative, NaN and infinite factors leave the pending 4.0 as it was, and a missing pane
  // gets no map-view entry; run_writes' result is not checked here.
  for (double factor : {0.0, -2.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    run_writes({action::ZoomMap{pane_, factor}, action::ZoomMap{kMissingPane, factor}});
    EXPECT_EQ(window().map_views.at(pane_).pending_zoom, 4.0) << factor;
    EXPECT_FALSE(window().map_views.contains(kMissingPane)) << factor;
  }
  // A subnormal factor is a factor.
  run_writes({action::ZoomMap{pane_, std::numeric_limits<double>::denorm_min()}});
  EXPECT_GT(window().map_views.at(pane_).pending_zoom, 0.0);
  // 4.0 times denorm_min is still a positive subnormal, so it falls between these two bounds.
  EXPECT_LT(window().map_views.at(pane_).pending_zoom, 1e-300);
  // No document is needed.
  app().document.reset();
  run_writes({action::ZoomMap{pane_, 0.5}});
  EXPECT_LT(window().map_views.at(pane_).pending_zoom, 1e-300);
}

// SetMapFollow takes 0 for boats and course, 1 for boats only and 2 for free view, as the
// assertions below show.
TEST_F(PaneSettingActionsTest, MapTrackingAndFreeView) {
  // Free view asked while tracking: the map freezes on its next frame; nothing is saved.
  EXPECT_FALSE(run_writes({action::SetMapFollow{pane_, 2}}));
  EXPECT_TRUE(window().map_views.at(pane_).freeze_requested);
  // Already free: nothing more is asked.
  MapPaneView& view = window().map_views.at(pane_);
  // A free view with a pending zoom of 2 and a zoom of 8, and no freeze asked.
  view = MapPaneView{MapPaneView::FreeView{0.5, 0.5, 1000}, 2.0, 8.0, false};
  EXPECT_FALSE(run_writes({action::SetMapFollow{pane_, 2}}));
  EXPECT_FALSE(window().map_views.at(pane_).freeze_requested);

  // The tracking the pane has already: nothing saved, but it tracks again at zoom 1 (a zoom
  // still pending stays).
  ASSERT_EQ(window().layout.map_follow_of(pane_), present::MapFollow::BoatsAndCourse);
  EXPECT_FALSE(run_writes({action::SetMapFollow{pane_, 0}}));
  EXPECT_EQ(window().map_views.at(pane_), (MapPaneView{std::nullopt, 2.0, 1.0, false}));
  // Another tracking: saved with the layout.
  EXPECT_TRUE(run_writes({action::SetMapFollow{pane_, 1}}));
  EXPECT_EQ(window().layout.map_follow_of(pane_), present::MapFollow::Boats);
  EXPECT_EQ(Layout::from_persisted(*saved_layout()).map_follow_of(pane_), present::MapFollow::Boats);
}

// Visibility is window state: no value of it writes the state file.
TEST_F(PaneSettingActionsTest, TimelineVisibilityIsTheWindowsOwnAndNotSaved) {
  window().timeline.selection = present::TimeSelection{10, 20};
  window().timeline.selection_drag.mode = present::SelectionDragMode::MoveRange;
  EXPECT_FALSE(run_writes({action::SetTimelineVisibility{TimelineVisibility::Collapsed}}));
  EXPECT_EQ(window().timeline.visibility, TimelineVisibility::Collapsed);
  EXPECT_TRUE(window().timeline.selection);
  // Hidden: the selection and its gesture end, as Escape ends them.
  EXPECT_FALSE(run_writes({action::SetTimelineVisibility{TimelineVisibility::Hidden}}));
  EXPECT_FALSE(window().timeline.selection);
  EXPECT_EQ(window().timeline.selection_drag.mode, present::SelectionDragMode::None);
  // Back to Collapsed, so the closed-window case below can tell whether its Hidden landed.
  run_writes({action::SetTimelineVisibility{TimelineVisibility::Collapsed}});
  // A window closed in the same turn: nothing.
  EXPECT_FALSE(run_writes({action::SetTimelineVisibility{TimelineVisibility::Hidden}}, 9999));
  EXPECT_EQ(window().timeline.visibility, TimelineVisibility::Collapsed);
}

// An unknown window (9999) writes nothing. With the document reset, both the fit and the follow
// actions are dropped, and the layout keeps its Fit and BoatsAndCourse values.
TEST_F(PaneSettingActionsTest, SettingsNeedTheirWindowAndADocument) {
  EXPECT_FALSE(run_writes({action::SetPaneFit{pane_, present::PaneFit::Fill}}, 9999));
  app().document.reset();
  EXPECT_FALSE(run_writes({action::SetPaneFit{pane_, present::PaneFit::Fill}, action::SetMapFollow{pane_, 1}}));
  EXPECT_EQ(window().layout.fit_of(pane_), present::PaneFit::Fit);
  EXPECT_EQ(window().layout.map_follow_of(pane_), present::MapFollow::BoatsAndCourse);
}

}  // namespace
}  // namespace tavio
