#include <gtest/gtest.h>

#include <algorithm>

#include "present/panes/pane_header_layout.h"
#include "tavio/app/panes/pane_header_bar.h"
#include "tavio/app/widgets/control_places.h"
#include "tavio/app/tests/support/action_text.h"
#include "tavio/app/tests/support/pane_area_driver.h"

namespace tavio {
namespace {

using present::PaneContent;
using present::PaneKind;
using testing::action_texts;
using Texts = std::vector<std::string>;
using testing::PaneAreaDriver;

const std::vector<present::MediaRef> kMediaRefs = {{"g1", "Onboard"}, {"g2", "Drone"}, {"g3", "Onboard"}};

// A header strip of the given width at the top of the test window, drawn from `input`.
class PaneHeaderTest : public ::testing::Test {
 protected:
  PaneHeaderTest() : driver_("pane-header") {}

  void show(PaneHeaderInput input, float header_width = 600) {
    input_ = std::move(input);
    input_.media_refs = &kMediaRefs;
    header_ = present::Rect{10, 10, header_width, 22};
    driver_.draw = [this](std::vector<Action>& actions) { draw_pane_header_bar(header_, input_, actions); };
    driver_.set_area(present::Rect{0, 0, 900, 700});
    driver_.pass();
  }
  // Opens the popup behind a header control and draws it once.
  void open(const std::string& control) {
    EXPECT_TRUE(d().click_item(control).empty()) << control;
    d().pass();
  }
  bool shown(const std::string& label) const { return driver_.item(label).has_value(); }
  PaneAreaDriver& d() { return driver_; }

  PaneAreaDriver driver_;
  PaneHeaderInput input_;
  present::Rect header_;
};

PaneHeaderInput header_for(PaneContent content, std::uint64_t pane = 7) {
  PaneHeaderInput input;
  input.active = true;
  input.pane = pane;
  input.content = content;
  input.title = content.is_media() ? content.media() : std::string(present::pane_kind_name(content.kind()));
  return input;
}

TEST_F(PaneHeaderTest, NarrowHeadersShowTheLayoutMenuFrom248PointsTheButtons) {
  // The row is the strip less 3 points each side.
  show(header_for(PaneKind::Chart), 247 + 6);
  EXPECT_TRUE(shown("…##pane-layout"));
  EXPECT_FALSE(shown("✖"));

  show(header_for(PaneKind::Chart), 248 + 6);
  EXPECT_FALSE(shown("…##pane-layout"));
  const auto close = d().item("✖"), new_window = d().item("🗗"), left_right = d().item("⬌"),
             top_bottom = d().item("⬍");
  ASSERT_TRUE(close && new_window && left_right && top_bottom);
  // From the left: ⬍, ⬌, 🗗, ✖, the last against the row's right edge.
  EXPECT_LT(top_bottom->max.x, left_right->min.x);
  EXPECT_LT(left_right->max.x, new_window->min.x);
  EXPECT_LT(new_window->max.x, close->min.x);
  EXPECT_FLOAT_EQ(close->max.x, header_.x + header_.width - 3);
}

TEST_F(PaneHeaderTest, LayoutButtonsAppendTheirActions) {
  const struct {
    PaneContent content;
    const char* button;
    const char* expected;
  } cases[] = {
      {PaneKind::Map, "✖", "ClosePane 7"},
      {PaneKind::Map, "⬌", "SplitPane 7 h"},
      {PaneKind::Map, "⬍", "SplitPane 7 v"},
      {PaneKind::Map, "🗗", "NewWindow none"},
      {PaneKind::Comments, "🗗", "NewWindow none"},
      {PaneKind::Empty, "🗗", "NewWindow none"},
      {PaneContent::media("g2"), "🗗", "NewWindow g2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    show(header_for(c.content));
    EXPECT_EQ(action_texts(d().click_item(c.button)), Texts{c.expected});
  }
}

TEST_F(PaneHeaderTest, LayoutMenuItemsAppendTheirActionsAndClose) {
  const struct {
    PaneContent content;
    const char* item;
    const char* expected;
  } cases[] = {
      {PaneKind::Chart, "Split top / bottom", "SplitPane 7 v"},
      {PaneKind::Chart, "Split left / right", "SplitPane 7 h"},
      {PaneKind::Chart, "Open this view in a new window", "NewWindow none"},
      {PaneContent::media("g1"), "Open this view in a new window", "NewWindow g1"},
      {PaneKind::Chart, "Close pane", "ClosePane 7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    show(header_for(c.content), 200);
    open("…##pane-layout");
    EXPECT_EQ(d().labels(), (Texts{"pane-picker", "⚙", "…##pane-layout", "Split top / bottom", "Split left / right",
                                   "Open this view in a new window", "Close pane"}));
    EXPECT_EQ(action_texts(d().click_item(c.item)), Texts{c.expected});
    EXPECT_FALSE(shown("Close pane")) << "the menu closes";
  }
}

TEST_F(PaneHeaderTest, KindPickerListsGroupsThenKindsAndMarksTheShownOne) {
  show(header_for(PaneContent::media("g3")));
  open("pane-picker");
  // Two groups share a label; only the one the pane shows is ticked. There is no empty item.
  const Texts labels = d().labels();
  const auto picker = std::find(labels.begin(), labels.end(), "pane-picker");
  ASSERT_LE(picker + 8, labels.end());
  EXPECT_EQ(Texts(picker + 1, picker + 8), (std::vector<std::string>{"Onboard", "Drone", "[x] Onboard", "Map", "Chart", "Number", "Comments"}));
  EXPECT_EQ(action_texts(d().click_item("Drone")), Texts{"SetPaneContent 7 media g2"});

  show(header_for(PaneKind::Empty));
  open("pane-picker");
  for (const char* kind : {"Map", "Chart", "Number", "Comments"}) EXPECT_TRUE(shown(kind)) << kind;
  // Choosing the kind the pane has still appends.
  show(header_for(PaneKind::Comments));
  open("pane-picker");
  EXPECT_TRUE(shown("[x] Comments"));
  EXPECT_EQ(action_texts(d().click_item("[x] Comments")), Texts{"SetPaneContent 7 comments"});
}

TEST_F(PaneHeaderTest, CommentsAndEmptyPanesShowOnlyThePickerAndTheLayoutButtons) {
  for (PaneKind kind : {PaneKind::Comments, PaneKind::Empty}) {
    show(header_for(kind));
    EXPECT_EQ(d().labels(), (std::vector<std::string>{"pane-picker", "✖", "🗗", "⬌", "⬍"}));
  }
  show(header_for(PaneKind::Number));
  EXPECT_EQ(d().labels(), (std::vector<std::string>{"pane-picker", "⚙", "✖", "🗗", "⬌", "⬍"}));
}

TEST_F(PaneHeaderTest, MapZoomAndAudibleToggleAppendTheirActions) {
  PaneHeaderInput map = header_for(PaneKind::Map);
  map.window = present::PaneTimeWindow{present::TimeWindowKind::MapTail, 60, 15};
  show(map);
  EXPECT_EQ(action_texts(d().click_item("−")), Texts{"ZoomMap 7 0.5"});
  EXPECT_EQ(action_texts(d().click_item("+")), Texts{"ZoomMap 7 2"});

  PaneHeaderInput media = header_for(PaneContent::media("g1"));
  media.audible = AudibleState{"g1", true};
  show(media);
  d().move((d().item("speaker on")->min.x + 5), d().item("speaker on")->min.y + 5);
  EXPECT_TRUE(d().hover_shown("Audible — click to mute this media group"));
  EXPECT_EQ(action_texts(d().click_item("speaker on")), Texts{"ToggleGroupAudible g1"});
}

TEST_F(PaneHeaderTest, ThreeSixtyButtonsFollowTheViewAndTheLevelling) {
  PaneHeaderInput media = header_for(PaneContent::media("g1"));
  present::HeaderView360 view;
  view.view_is_default = true;
  view.levelling.horizon = datasource::kHorizonCamera;
  view.levelling.fallback = datasource::kFallbackNoGravity;
  media.view360 = view;
  show(media);
  auto hover = [&](const char* label) {
    const auto item = d().item(label);
    d().move(item->min.x + 3, item->min.y + 3);
  };
  ASSERT_TRUE(d().item("360°") && d().item("⌖ camera"));
  EXPECT_TRUE(d().item("360°")->disabled);
  EXPECT_TRUE(d().item("⌖ camera")->disabled);
  hover("360°");
  EXPECT_TRUE(d().hover_shown("360 video — drag to look around, scroll to zoom"));
  hover("⌖ camera");
  EXPECT_TRUE(d().hover_shown(
      "Camera horizon: " + datasource::levelling_unavailable_reason(datasource::kFallbackNoGravity) +
      ".\nThe view is tilted exactly as the camera was held."));
  EXPECT_TRUE(d().click_item("360°").empty());

  // A turned view of a levelled dual-lens rig with gravity data.
  view.view_is_default = false;
  view.partner_name = "back.mp4";
  view.tilt_deg = 3.4;
  view.levelling.horizon = datasource::kHorizonGravity;
  view.levelling.fallback = datasource::kFallbackNone;
  media.view360 = view;
  show(media);
  hover("360°+");
  EXPECT_TRUE(d().hover_shown("Recentre the 360 view (or double-click the pane)\nFull sphere: second lens from back.mp4"));
  hover("⌖ level");
  EXPECT_TRUE(d().hover_shown(
      "Gravity horizon: the view is levelled from the camera's own gravity stream.\nClick for the camera's "
      "horizon.\nGravity is 3° off vertical right now"));
  EXPECT_EQ(action_texts(d().click_item("360°+")), Texts{"Recentre360 7"});
  EXPECT_EQ(action_texts(d().click_item("⌖ level")), Texts{"SetPaneHorizon 7 camera"});
}

// A 360-degree media pane's header with every control it can have: too narrow for them all,
// its files button and "⬇" go into the "…" menu with the layout buttons, instead of lying
// hidden under them.
TEST_F(PaneHeaderTest, ANarrowMediaHeaderPutsItsFilesAndExportButtonsIntoTheMoreMenu) {
  PaneHeaderInput media = header_for(PaneContent::media("g1"));
  media.fonts = d().app().gpu->fonts.get();
  ASSERT_NE(media.fonts, nullptr);
  media.audible = AudibleState{"g1", true};
  present::HeaderView360 view;
  view.levelling.fallback = datasource::kFallbackNone;
  media.view360 = view;
  media.offset_toggle = OffsetToggleState{false, true};
  media.export_state = present::HeaderExportState{0, 0, true, false};
  const auto place = [&](const char* name) { return control_place(d().window().gui->context(), name); };

  // From wide to narrow: the four layout buttons while every control fits beside them, then the
  // "…" menu, which leaves the controls its room, then the files button and "⬇" in that menu.
  // Whatever the width, neither lies under the layout controls.
  bool buttons = false, folded = false, in_menu = false;
  for (float width = 600; width >= 200; width -= 4) {
    SCOPED_TRACE(width);
    show(media, width);
    const auto files = place("pane:media-files");
    const auto exports = place("pane:export");
    ASSERT_EQ(files.has_value(), exports.has_value());
    const auto layout = shown("⬍") ? d().item("⬍") : d().item("…##pane-layout");
    ASSERT_TRUE(layout);
    if (files) {
      EXPECT_LT(files->max.x, layout->min.x);
      EXPECT_LT(exports->max.x, layout->min.x);
    }
    if (shown("⬍")) {
      EXPECT_TRUE(files) << "the layout buttons fold first";
      buttons = true;
    } else if (files) {
      folded = true;
    } else {
      in_menu = true;
    }
  }
  EXPECT_TRUE(buttons && folded && in_menu);

  show(media, 260);
  ASSERT_TRUE(shown("…##pane-layout"));
  EXPECT_FALSE(place("pane:media-files"));
  open("…##pane-layout");
  const Texts labels = d().labels();
  const auto menu = std::find(labels.begin(), labels.end(), "…##pane-layout");
  ASSERT_NE(menu, labels.end());
  EXPECT_EQ(Texts(menu + 1, labels.end()), (Texts{"Split top / bottom", "Split left / right",
                                                   "Open this view in a new window", "Close pane", "Media…",
                                                   "Export this video…"}));
  EXPECT_EQ(action_texts(d().click_item("Media…")), Texts{"OpenMediaWindow g1"});
  EXPECT_FALSE(shown("Media…")) << "the menu closes";
  open("…##pane-layout");
  EXPECT_EQ(action_texts(d().click_item("Export this video…")), Texts{"ExportVideo g1"});

  // A group with photos lists the "⬇" menu's entries; one with nothing to export, a greyed one.
  media.export_state = present::HeaderExportState{3, 0, true, false};
  show(media, 260);
  open("…##pane-layout");
  EXPECT_TRUE(shown("Export all 3 photos…"));
  EXPECT_TRUE(d().item("Export this photo…")->disabled);
  EXPECT_EQ(action_texts(d().click_item("Export all 3 photos…")), Texts{"ExportAllPhotos g1"});
  media.export_state = present::HeaderExportState{};
  show(media, 260);
  open("…##pane-layout");
  ASSERT_TRUE(shown("Export this video…"));
  EXPECT_TRUE(d().item("Export this video…")->disabled);
  EXPECT_TRUE(d().click_item("Export this video…").empty());
}

TEST_F(PaneHeaderTest, AnInactiveRowIsGreyedAndAppendsNothing) {
  PaneHeaderInput loading = header_for(PaneContent::media("grp:1:media"));
  loading.active = false;
  show(loading);
  const Texts labels = d().labels();
  EXPECT_EQ(labels, (Texts{"pane-picker", "⚙", "✖", "🗗", "⬌", "⬍"}));
  for (const std::string& label : labels) {
    SCOPED_TRACE(label);
    EXPECT_TRUE(d().item(label)->disabled);
    EXPECT_TRUE(d().click_item(label).empty());
    d().pass();
    EXPECT_EQ(d().labels(), labels) << "no popup opened";
  }
}

}  // namespace
}  // namespace tavio
