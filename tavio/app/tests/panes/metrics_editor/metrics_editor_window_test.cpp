// The metrics editor over the sample race, drawn headless with synthetic pointer and keyboard
// input: what its controls do to the pane's metric set, the defaults and the overlay scale.

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "present/metrics_editor/metrics_editor_rules.h"
#include "present/tests/layout_test_support.h"
#include "tavio/app/chrome/floating_panels.h"
#include "tavio/app/panes/metrics_editor/metrics_editor_window.h"
#include "tavio/app/tests/support/pane_area_driver.h"

namespace tavio {
namespace {
namespace metrics_editor_window_test {

using namespace present::testing_support;
using present::OverlayScale;
using present::PaneKind;
using testing::PaneAreaDriver;

// Drives the metrics editor floating panel over a one-pane layout through PaneAreaDriver, finding
// controls by label and feeding clicks, drags, typed text and keys. The tests then check the
// pane's metric set, the application's default sets, the queued overlay-scale actions and whether
// the editor is still open. open builds the pane, its metric set and the editor state, and
// installs the draw callback. Each interaction is followed by settle or explicit passes, because
// the panel lays itself out a frame late.
constexpr present::Rect kArea{0, 0, 800, 600};

// Builds one metric per channel name, in the order given.
std::vector<present::Metric> metrics(std::initializer_list<const char*> names) {
  std::vector<present::Metric> out;
  for (const char* name : names) out.push_back(present::Metric::for_channel(name));
  return out;
}

class MetricsEditorWindowTest : public ::testing::Test {
 protected:
  // Pane 0 of kind `kind`, its after-gun list being [a, b, c, d] in the editor.
  void open(PaneKind kind, OverlayScale setting = OverlayScale::automatic()) {
    // The overlay-scale setting is written before the editor opens with the same value, so the
    // editor starts in step with the settings.
    driver_ = std::make_unique<PaneAreaDriver>("metrics-editor", layout_of(pane(0, kind), 1));
    d().app().state.settings.overlay_scale = setting;
    present::MetricSet set;
    // auto_preset starts true so the tests can see an edit clear it.
    set.auto_preset = true;
    set.before_gun = metrics({"SOG"});
    set.after_gun = metrics({"SOG", "TWS", "TWA", "Heel"});
    d().window().layout.leaf(0)->metrics = set;
    d().window().metrics_editor = MetricsEditorState::opened(0, 1, setting);
    text_ = std::make_unique<GuiText>(*d().app().gpu->fonts);
    // The last argument tells the editor whether it is the topmost floating panel; the Escape test
    // depends on it.
    d().draw = [this](std::vector<Action>& actions) {
      metrics_editor_window(d().app(), *text_, d().id(), actions,
                            topmost_floating_panel(d().app(), d().id()) == FloatingPanel::MetricsEditor);
    };
    d().set_area(kArea);
    settle();
  }
  PaneAreaDriver& d() { return *driver_; }
  const present::MetricSet& set() { return d().window().layout.leaf(0)->metrics; }
  std::vector<std::string> after_gun() { return present::metric_row_names(set().after_gun); }
  // Returns the midpoint of the control's rectangle, or (0, 0) with a recorded failure when no
  // control has that label.
  ImVec2 centre_of(const std::string& label) {
    const auto found = d().item(label);
    if (!found) {
      ADD_FAILURE() << "no control " << label;
      return ImVec2(0, 0);
    }
    return ImVec2((found->min.x + found->max.x) * 0.5f, (found->min.y + found->max.y) * 0.5f);
  }
  // The overlay scales the editor queued for the application, taken off the queue.
  std::vector<OverlayScale> queued_scales() {
    std::vector<OverlayScale> scales;
    // Every pending action is expected to be a SetOverlayScale aimed at the application. The queue
    // is cleared so the next call sees only new actions.
    for (const PendingAction& pending : d().app().pending_actions) {
      const auto* set = std::get_if<action::SetOverlayScale>(&pending.action);
      EXPECT_NE(set, nullptr);
      EXPECT_TRUE(std::holds_alternative<AppTarget>(pending.target));
      if (set != nullptr) scales.push_back(set->scale);
    }
    d().app().pending_actions.clear();
    return scales;
  }
  // Clicks a control, then lets the panel settle: it sizes itself to its content and stays
  // centred, so a change of the list moves its controls a frame later.
  void click(const std::string& label) {
    d().click_item(label);
    settle();
  }
  void settle() {
    for (int i = 0; i < 3; ++i) d().pass();
  }
  // Key down and key up go in separate passes.
  void press_key(SDL_Scancode key) {
    d().pass({platform::KeyChanged{key, true, 0}});
    d().pass({platform::KeyChanged{key, false, 0}});
  }

  std::unique_ptr<PaneAreaDriver> driver_;
  std::unique_ptr<GuiText> text_;
};

TEST_F(MetricsEditorWindowTest, DraggingRowZeroOntoRowTwoMovesItBelow) {
  open(PaneKind::Chart);
  const ImVec2 from = centre_of("metric-row:SOG");
  const ImVec2 to = centre_of("metric-row:TWA");
  // The first move goes 8 px from the press point before travelling to TWA's row and one pixel
  // further.
  d().press(from.x, from.y);
  d().move(from.x, from.y + 8);
  d().move(to.x, to.y);
  d().move(to.x, to.y + 1);
  d().release();
  d().pass();
  // SOG leaves index 0 and lands after TWA. The edit clears auto_preset and leaves the before-gun
  // list alone.
  EXPECT_EQ(after_gun(), (std::vector<std::string>{"TWS", "TWA", "SOG", "Heel"}));
  EXPECT_FALSE(set().auto_preset);
  EXPECT_EQ(present::metric_row_names(set().before_gun), (std::vector<std::string>{"SOG"}));
  ASSERT_TRUE(d().window().metrics_editor);
}

TEST_F(MetricsEditorWindowTest, RemoveAndAddFromTheSearch) {
  open(PaneKind::Chart);
  click("metric-remove:TWS");
  EXPECT_EQ(after_gun(), (std::vector<std::string>{"SOG", "TWA", "Heel"}));
  EXPECT_FALSE(set().auto_preset);

  // Blanks around the search are ignored and letters match in any case.
  click("metric-filter");
  d().pass({platform::TextTyped{"  tW "}});
  d().pass();
  // The filter keeps the typed text verbatim, spaces included. Matching trims it and ignores case,
  // so every add button's label contains tw.
  EXPECT_EQ(d().window().metrics_editor->filter, "  tW ");
  for (const std::string& label : d().labels()) {
    if (label.rfind("metric-add:", 0) == 0) {
      std::string lowered = label;
      for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_NE(lowered.find("tw"), std::string::npos) << label;
    }
  }
  // A metric already in the list is offered with an "  (added)" suffix and disabled, and clicking
  // it changes nothing. TWS, removed above, is appended at the end.
  ASSERT_TRUE(d().item("metric-add:TWA  (added)"));
  EXPECT_TRUE(d().item("metric-add:TWA  (added)")->disabled);
  click("metric-add:TWA  (added)");
  EXPECT_EQ(after_gun(), (std::vector<std::string>{"SOG", "TWA", "Heel"}));
  click("metric-add:TWS");
  EXPECT_EQ(after_gun(), (std::vector<std::string>{"SOG", "TWA", "Heel", "TWS"}));
}

TEST_F(MetricsEditorWindowTest, AChartPaneHasNoOverlaySizeAndSeedsChartDefaults) {
  open(PaneKind::Chart);
  // Chart panes offer no overlay-size checkbox.
  EXPECT_FALSE(d().item("Match the pane size"));
  const ImVec2 button = centre_of("Set as default");
  d().move(button.x, button.y);
  d().pass();
  EXPECT_TRUE(d().hover_shown("Seed new Chart panes with these metrics"));
  // The overlay default is recorded to show that seeding the chart default leaves it untouched.
  const std::optional<present::MetricSet> overlay_before = d().app().state.default_overlay_metrics;
  click("Set as default");
  ASSERT_TRUE(d().app().state.default_chart_metrics);
  EXPECT_EQ(*d().app().state.default_chart_metrics, set());
  EXPECT_EQ(d().app().state.default_overlay_metrics, overlay_before);
  EXPECT_TRUE(set().auto_preset);  // the pane itself is unchanged

  // After an edit, Reset to preset replaces the whole set with the chart preset.
  click("metric-remove:SOG");
  click("Reset to preset");
  EXPECT_EQ(set(), present::MetricSet::default_chart());
}

TEST_F(MetricsEditorWindowTest, AMapPanesSetSeedsTheOverlayDefaultAndResetsToThePanePreset) {
  open(PaneKind::Map);
  const ImVec2 button = centre_of("Set as default");
  d().move(button.x, button.y);
  d().pass();
  EXPECT_TRUE(d().hover_shown("Seed new overlay panes with these metrics"));
  click("Set as default");
  ASSERT_TRUE(d().app().state.default_overlay_metrics);
  EXPECT_EQ(*d().app().state.default_overlay_metrics, set());
  // For a map pane the reset gives the general pane preset.
  click("Reset to preset");
  EXPECT_EQ(set(), present::MetricSet::default_pane());
}

TEST_F(MetricsEditorWindowTest, SwitchingMatchOffQueuesTheFixedScaleOnceAndAMenuChoiceStays) {
  open(PaneKind::Map);
  ASSERT_TRUE(d().item("Match the pane size"));
  // Unticking queues one fixed scale of 1.0, and the following passes queue nothing more.
  click("Match the pane size");
  EXPECT_EQ(queued_scales(), (std::vector<OverlayScale>{OverlayScale::fixed(1.0f)}));
  d().pass();
  d().pass();
  EXPECT_TRUE(queued_scales().empty());
  // The application takes it; then the menu chooses another factor.
  d().app().state.settings.overlay_scale = OverlayScale::fixed(1.0f);
  d().pass();
  d().app().state.settings.overlay_scale = OverlayScale::fixed(1.5f);
  d().pass();
  d().pass();
  EXPECT_TRUE(queued_scales().empty());
  EXPECT_EQ(d().app().state.settings.overlay_scale, OverlayScale::fixed(1.5f));
  ASSERT_TRUE(d().window().metrics_editor);
  EXPECT_FALSE(d().window().metrics_editor->match_pane_size);
  EXPECT_FLOAT_EQ(d().window().metrics_editor->fixed_scale, 1.5f);
  // A menu choice of "Match the Pane Size" ticks the box again, and still nothing is queued.
  d().app().state.settings.overlay_scale = OverlayScale::automatic();
  d().pass();
  d().pass();
  EXPECT_TRUE(queued_scales().empty());
  EXPECT_TRUE(d().window().metrics_editor->match_pane_size);
}

TEST_F(MetricsEditorWindowTest, EscapeClosesOnlyWhileTheEditorIsForemost) {
  open(PaneKind::Chart);
  // While a comment draft exists, Escape leaves the editor open; once the draft is gone, Escape
  // closes it.
  d().window().comment_draft = present::CommentDraft::at_time(d().app().document->model.timeline,
                                                               d().app().document->clock.now());
  press_key(SDL_SCANCODE_ESCAPE);
  EXPECT_TRUE(d().window().metrics_editor);
  d().window().comment_draft.reset();
  press_key(SDL_SCANCODE_ESCAPE);
  EXPECT_FALSE(d().window().metrics_editor);
}

TEST_F(MetricsEditorWindowTest, TheBackdropTheCloseButtonsAndALostPaneClose) {
  open(PaneKind::Chart);
  // (20, 20) lies outside the centred panel, on its backdrop; that click closes the editor.
  d().click(20, 20);
  EXPECT_FALSE(d().window().metrics_editor);

  d().window().metrics_editor = MetricsEditorState::opened(0, 0, OverlayScale::automatic());
  settle();
  click("Close");
  EXPECT_FALSE(d().window().metrics_editor);

  d().window().metrics_editor = MetricsEditorState::opened(0, 0, OverlayScale::automatic());
  settle();
  click("editor-close-x");
  EXPECT_FALSE(d().window().metrics_editor);

  d().window().metrics_editor = MetricsEditorState::opened(0, 0, OverlayScale::automatic());
  d().pass();
  // The new layout's only pane is 5, so pane 0 is gone and the next pass closes the editor.
  d().window().layout = layout_of(pane(5, PaneKind::Chart), 6);
  d().pass();
  EXPECT_FALSE(d().window().metrics_editor);
}

}  // namespace metrics_editor_window_test
}  // namespace
}  // namespace tavio
