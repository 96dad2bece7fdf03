#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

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
  // A click on nothing closes any popup.
  void close_popups() { d().click(450, 600); }
  // The "…" menu of a header with room for nothing else, and the pointer at rest on "⚙ View
  // settings" until the pane's settings show beside the menu.
  void open_view_settings_in_menu(const PaneHeaderInput& input) {
    show(input, 40);
    open("…##pane-layout");
    const auto settings = d().item("⚙ View settings");
    ASSERT_TRUE(settings);
    d().move(settings->min.x + 5, (settings->min.y + settings->max.y) * 0.5f);
    d().pass();
    d().pass();
    ASSERT_TRUE(shown("Edit after-gun metrics"));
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

// A 360-degree media pane's header with every control it can have.
PaneHeaderInput full_media_header(const platform::GuiFonts* fonts) {
  PaneHeaderInput media = header_for(PaneContent::media("g1"));
  media.fonts = fonts;
  media.audible = AudibleState{"g1", true};
  present::HeaderView360 view;
  view.view_is_default = false;
  view.levelling.horizon = datasource::kHorizonCamera;
  view.levelling.fallback = datasource::kFallbackNone;
  media.view360 = view;
  media.offset_toggle = OffsetToggleState{false, true};
  media.export_state = present::HeaderExportState{0, 0, true, false};
  return media;
}

// One control of a pane header: its name in the row, its item in the "…" menu, and what a
// click on it does in the row: the action it appends, or the item of the popup it opens.
struct SweptControl {
  const char* row;
  const char* menu;
  const char* appends;
  const char* opens;
};

// From wide to a strip that holds the "…" menu and nothing else, as a pane split again and
// again gets: at every width each control is drawn whole, apart from the others and from the
// controls at the right edge, and a click on its middle does what it should; or it is an item
// of the "…" menu.
TEST_F(PaneHeaderTest, EveryHeaderControlIsDrawnWholeOrInTheMoreMenuAtEveryWidth) {
  const platform::GuiFonts* fonts = d().app().gpu->fonts.get();
  ASSERT_NE(fonts, nullptr);
  const SweptControl picker{"pane-picker", "Comments", nullptr, "Comments"};
  const SweptControl view_menu{"⚙", "⚙ View settings", nullptr, "Edit after-gun metrics"};
  PaneHeaderInput map = header_for(PaneKind::Map);
  map.bearing = present::BearingChoices{};
  map.window = present::PaneTimeWindow{present::TimeWindowKind::MapTail, 60, 15};
  PaneHeaderInput chart = header_for(PaneKind::Chart);
  chart.window = present::PaneTimeWindow{present::TimeWindowKind::ChartWindow, 30, 30};
  const struct {
    PaneHeaderInput input;
    std::vector<SweptControl> controls;
  } panes[] = {
      {full_media_header(fonts),
       {picker,
        {"speaker on", "[x] Audible", "ToggleGroupAudible g1", nullptr},
        {"360°", "360°", "Recentre360 7", nullptr},
        {"⌖ camera", "⌖ camera", "SetPaneHorizon 7 gravity", nullptr},
        view_menu,
        {"offset-toggle", "↔ Time offset", "ToggleOffsetAdjuster 7", nullptr},
        {"media-files", "Media…", "OpenMediaWindow g1", nullptr},
        {"export", "Export this video…", "ExportVideo g1", nullptr}}},
      {map, {picker, view_menu}},
      {chart, {picker, view_menu}},
      {header_for(PaneKind::Number), {picker, view_menu}},
  };
  const auto place = [&](const std::string& name) {
    return control_place(d().window().gui->context(), "pane:" + name);
  };
  for (const auto& pane : panes) {
    SCOPED_TRACE(pane.input.title);
    std::set<std::string> drawn_somewhere, folded_somewhere;
    for (float width = 600; width >= 30; width -= 6) {
      SCOPED_TRACE(width);
      show(pane.input, width);
      // Every control the row draws, left to right, lies in the row and apart from the others.
      std::vector<std::pair<ImVec2, ImVec2>> boxes;
      for (const TracedItem& item : d().trace().items) boxes.emplace_back(item.min, item.max);
      for (const char* untraced : {"offset-toggle", "media-files", "export"}) {
        if (const auto rect = place(untraced)) boxes.emplace_back(rect->min, rect->max);
      }
      std::sort(boxes.begin(), boxes.end(), [](const auto& a, const auto& b) { return a.first.x < b.first.x; });
      const float row_left = header_.x + 3, row_right = header_.x + header_.width - 3;
      EXPECT_GE(boxes.front().first.x, row_left);
      EXPECT_LE(boxes.back().second.x, row_right);
      for (std::size_t i = 1; i < boxes.size(); ++i) EXPECT_LE(boxes[i - 1].second.x, boxes[i].first.x) << i;

      std::vector<const SweptControl*> folded;
      for (const SweptControl& control : pane.controls) {
        SCOPED_TRACE(control.row);
        if (!place(control.row)) {
          folded.push_back(&control);
          folded_somewhere.insert(control.row);
          continue;
        }
        drawn_somewhere.insert(control.row);
        const ImVec2 centre = place(control.row)->centre();
        const Texts appended = action_texts(d().click(centre.x, centre.y));
        if (control.appends != nullptr) {
          EXPECT_EQ(appended, Texts{control.appends});
        } else {
          EXPECT_TRUE(appended.empty());
          d().pass();
          EXPECT_TRUE(place(control.opens));
          close_popups();
        }
        show(pane.input, width);
      }
      EXPECT_EQ(shown("…##pane-layout"), !shown("⬍"));
      if (folded.empty()) continue;
      ASSERT_TRUE(shown("…##pane-layout"));
      open("…##pane-layout");
      for (const SweptControl* control : folded) EXPECT_TRUE(place(control->menu)) << control->menu;
      close_popups();
    }
    // The sweep saw every control both in the row and in the menu.
    for (const SweptControl& control : pane.controls) {
      EXPECT_EQ(drawn_somewhere.count(control.row), 1u) << control.row;
      EXPECT_EQ(folded_somewhere.count(control.row), 1u) << control.row;
    }
  }
}

// A header with room for nothing but the "…" menu offers every control there, in the row's
// order after the layout items; each item does what its control does and closes the menu.
TEST_F(PaneHeaderTest, TheMoreMenuOfANarrowHeaderOffersEveryControlInTheRowsOrder) {
  PaneHeaderInput media = full_media_header(d().app().gpu->fonts.get());
  show(media, 40);
  ASSERT_TRUE(shown("…##pane-layout"));
  EXPECT_FALSE(shown("pane-picker"));
  open("…##pane-layout");
  const Texts labels = d().labels();
  const auto menu = std::find(labels.begin(), labels.end(), "…##pane-layout");
  ASSERT_NE(menu, labels.end());
  EXPECT_EQ(Texts(menu + 1, labels.end()),
            (Texts{"Split top / bottom", "Split left / right", "Open this view in a new window", "Close pane",
                   "[x] Onboard", "Drone", "Onboard", "Map", "Chart", "Number", "Comments", "[x] Audible", "360°",
                   "⌖ camera", "⚙ View settings", "↔ Time offset", "Media…", "Export this video…"}));
  close_popups();
  const struct {
    const char* item;
    const char* expected;
  } cases[] = {
      {"Drone", "SetPaneContent 7 media g2"},
      {"Chart", "SetPaneContent 7 chart"},
      {"[x] Audible", "ToggleGroupAudible g1"},
      {"360°", "Recentre360 7"},
      {"⌖ camera", "SetPaneHorizon 7 gravity"},
      {"↔ Time offset", "ToggleOffsetAdjuster 7"},
      {"Media…", "OpenMediaWindow g1"},
      {"Export this video…", "ExportVideo g1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    show(media, 40);
    open("…##pane-layout");
    EXPECT_EQ(action_texts(d().click_item(c.item)), Texts{c.expected});
    EXPECT_FALSE(shown("Close pane")) << "the menu closes";
  }

  // The view settings open beside the menu, with the pane's own settings; a choice there
  // closes both.
  media.view_menu.fit = present::PaneFit::Fit;
  ASSERT_NO_FATAL_FAILURE(open_view_settings_in_menu(media));
  EXPECT_EQ(action_texts(d().click_item("Edit after-gun metrics")), Texts{"EditPaneMetrics 7 1"});
  EXPECT_FALSE(shown("Close pane"));
  EXPECT_FALSE(shown("Edit after-gun metrics"));

  // An open adjuster ticks the item; a group without files has it greyed and silent.
  media.offset_toggle = OffsetToggleState{true, true};
  show(media, 40);
  open("…##pane-layout");
  EXPECT_TRUE(shown("[x] ↔ Time offset"));
  close_popups();
  media.offset_toggle = OffsetToggleState{false, false};
  show(media, 40);
  open("…##pane-layout");
  ASSERT_TRUE(shown("↔ Time offset"));
  EXPECT_TRUE(d().item("↔ Time offset")->disabled);
  EXPECT_TRUE(d().click_item("↔ Time offset").empty());
  close_popups();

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

// With the pointer come from "⚙ View settings", whose settings opened beside the menu, one
// click on another item of the menu acts, a check row or a button alike: the pointer on it
// closes the settings, and a press in the very pass it arrives in is taken.
TEST_F(PaneHeaderTest, OneClickActsOnTheMoreMenuWhileTheViewSettingsAreOpen) {
  const PaneHeaderInput media = full_media_header(d().app().gpu->fonts.get());
  const struct {
    const char* item;
    const char* expected;
  } cases[] = {
      {"↔ Time offset", "ToggleOffsetAdjuster 7"},
      {"Media…", "OpenMediaWindow g1"},
      {"Split left / right", "SplitPane 7 h"},
  };
  for (const auto& c : cases) {
    for (const bool same_pass : {false, true}) {
      SCOPED_TRACE(std::string(c.item) + (same_pass ? ", pressed as the pointer arrives" : ""));
      ASSERT_NO_FATAL_FAILURE(open_view_settings_in_menu(media));
      const auto item = d().item(c.item);
      ASSERT_TRUE(item);
      const float x = (item->min.x + item->max.x) * 0.5f;
      const float y = (item->min.y + item->max.y) * 0.5f;
      std::vector<Action> actions;
      if (same_pass) {
        actions = d().press(x, y);
        for (std::vector<Action> more : {d().release(), d().pass()}) {
          actions.insert(actions.end(), more.begin(), more.end());
        }
      } else {
        actions = d().click(x, y);
      }
      EXPECT_EQ(action_texts(actions), Texts{c.expected});
      EXPECT_FALSE(shown("Close pane")) << "the menu closes";
      EXPECT_FALSE(shown("Edit after-gun metrics"));
      close_popups();
    }
  }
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
