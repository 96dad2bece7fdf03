// The menu bar of a headless document window, driven by pointer input through the window's GUI
// input queue: clicks record ids, disabled items record nothing, check marks flip and follow the
// action, and Undo chosen over a text field edits the field instead of the document.

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tavio/app/core/action_queue.h"
#include "tavio/app/menu/menu_bar_ui.h"
#include "tavio/app/core/menu_sync.h"
#include "tavio/app/tests/support/headless_app.h"
#include "tavio/app/widgets/control_places.h"

namespace tavio {
namespace {

class MenuBarGuiTest : public ::testing::Test {
 protected:
  void SetUp() override { drain_menu_event_ids(); }
  void TearDown() override { drain_menu_event_ids(); }

  App& app() { return run_.app(); }
  WindowId id() { return *app().main_window; }
  platform::GuiWindow& gui() { return *app().windows.at(id()).gui; }
  NativeMenu& menu() { return *app().native_menu; }

  // The window's passes: its real redraw, unless a test draws passes of its own.
  void passes(int count) {
    if (own_passes) return own_passes(count);
    for (int i = 0; i < count; ++i) app().redraw_window(run_.loop(), id());
  }
  void move_to(ImVec2 at) {
    gui().queue_input(platform::PointerMoved{at.x, at.y});
    passes(3);
  }
  void click(ImVec2 at) {
    gui().queue_input(platform::PointerMoved{at.x, at.y});
    gui().queue_input(platform::PointerButton{0, true});
    gui().queue_input(platform::PointerButton{0, false});
    passes(4);
  }

  // The middle of the bar's title `index` (0 File … 5 Help).
  ImVec2 title(std::size_t index) {
    ImGui::SetCurrentContext(gui().context());
    ImGuiWindow* bar = ImGui::FindWindowByName("##MainMenuBar");
    EXPECT_NE(bar, nullptr);
    if (bar == nullptr) return {};
    const ImGuiStyle& style = ImGui::GetStyle();
    // Titles start after the bar's padding and half an item spacing, one item spacing apart.
    const float padding = std::max({style.WindowPadding.x, style.ItemSpacing.x, style.DisplaySafeAreaPadding.x});
    float x = bar->Pos.x + padding + style.ItemSpacing.x * 0.5f;
    for (std::size_t i = 0;; ++i) {
      const std::string label = label_without_mnemonics(menu().menu_bar->entries[i]->text);
      const float w = ImGui::CalcTextSize(label.c_str()).x;
      if (i == index) return ImVec2(x + w * 0.5f, bar->Pos.y + bar->Size.y * 0.5f);
      x += w + 2.0f * style.ItemSpacing.x;
    }
  }
  // The middle of entry `index` of `entries` in the menu open on top.
  ImVec2 row(const MenuEntry& entries, std::size_t index) {
    ImGui::SetCurrentContext(gui().context());
    const ImGuiContext& g = *GImGui;
    EXPECT_FALSE(g.OpenPopupStack.empty());
    if (g.OpenPopupStack.empty()) return {};
    const ImGuiWindow* popup = g.OpenPopupStack.back().Window;
    float y = popup->Pos.y + g.Style.WindowPadding.y;
    for (std::size_t i = 0; i < index; ++i) {
      y += g.Style.ItemSpacing.y;
      if (entries.entries[i]->kind != MenuEntryKind::Separator) y += g.FontSize;
    }
    return ImVec2(popup->Pos.x + popup->Size.x * 0.5f, y + g.FontSize * 0.5f);
  }
  void escape() {
    gui().queue_input(platform::KeyChanged{SDL_SCANCODE_ESCAPE, true, 0});
    gui().queue_input(platform::KeyChanged{SDL_SCANCODE_ESCAPE, false, 0});
    passes(3);
  }
  // The middle of the control the window's last pass drew under that name.
  ImVec2 control(std::string_view name) {
    const std::optional<ControlRect> place = control_place(gui().context(), name);
    EXPECT_TRUE(place) << name;
    return place ? place->centre() : ImVec2();
  }
  std::size_t open_menus() {
    ImGui::SetCurrentContext(gui().context());
    return GImGui->OpenPopupStack.size();
  }
  const MenuEntry& submenu(std::size_t index) { return *menu().menu_bar->entries[index]; }

  testing::HeadlessApp run_{"tavio-menu-bar"};
  std::function<void(int)> own_passes;
};

TEST_F(MenuBarGuiTest, ClickingAnEnabledSaveRecordsItsIdAndADisabledOneNothing) {
  run_.open_sample();
  passes(3);
  ASSERT_TRUE(menu().save_item->enabled);  // the sample is a .tvd3 file
  click(title(0));
  ASSERT_EQ(open_menus(), 1u);
  click(row(submenu(0), 3));
  EXPECT_EQ(drain_menu_event_ids(), (std::vector<std::string>{"file.save"}));
  EXPECT_EQ(open_menus(), 0u);

  menu().set_save_enabled(false, false);
  click(title(0));
  ASSERT_EQ(open_menus(), 1u);
  click(row(submenu(0), 3));
  EXPECT_TRUE(drain_menu_event_ids().empty());
}

TEST_F(MenuBarGuiTest, TheMarkedNormalRateClearsOnItsClickAndTheRateActionMarksItAgain) {
  run_.open_sample();
  passes(3);
  MenuEntry& normal = *menu().rate_items[3].item;
  ASSERT_TRUE(normal.marked);
  click(title(2));
  move_to(row(submenu(2), 7));  // Rate
  ASSERT_EQ(open_menus(), 2u);
  const MenuEntry& rates = *submenu(2).entries[7];
  click(row(rates, 3));
  EXPECT_FALSE(normal.marked);
  // The turn takes the click as the rate action, which sets the marks from the rate.
  run_.turn();
  EXPECT_TRUE(normal.marked);
  EXPECT_EQ(app().document->clock.rate, 1.0);
  for (const RateItem& item : menu().rate_items) EXPECT_EQ(item.item->marked, item.rate == 1) << item.rate;
}

TEST_F(MenuBarGuiTest, ClicksOfOneTurnBecomeActionsInClickOrderForTheFocusedWindow) {
  run_.open_sample();
  passes(3);
  click(title(2));
  click(row(submenu(2), 0));  // Play / Pause
  click(title(3));
  click(row(submenu(3), 1));  // Timeline: Collapsed
  take_menu_clicks(app());
  ASSERT_EQ(app().pending_actions.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<action::TogglePlayPause>(app().pending_actions[0].action));
  EXPECT_TRUE(std::holds_alternative<action::SetTimelineVisibility>(app().pending_actions[1].action));
  EXPECT_TRUE(std::holds_alternative<WindowTarget>(app().pending_actions[1].target));
}

TEST_F(MenuBarGuiTest, CloseWindowAsksTheWindowToCloseLikeItsCloseButton) {
  run_.resume();
  passes(3);
  click(title(0));
  click(row(submenu(0), 6));  // Close Window
  EXPECT_TRUE(drain_menu_event_ids().empty());
  SDL_Event event{};
  bool close_requested = false;
  while (SDL_PollEvent(&event) != 0) {
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE && event.window.windowID == id()) {
      close_requested = true;
    }
  }
  EXPECT_TRUE(close_requested);
}

// A window pass of the test's own: the bar, then a panel with one text field.
class TextFieldPass {
 public:
  explicit TextFieldPass(App& app) : app_(app) {}
  void pass(int count) {
    DocumentWindow& window = app_.windows.at(*app_.main_window);
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(window.gui->begin_frame().ok());
      draw_menu_bar(*app_.native_menu, *app_.main_window, window.window->sdl());
      ImGui::SetNextWindowPos(ImVec2(100, 200));
      ImGui::SetNextWindowSize(ImVec2(300, 100));
      ImGui::Begin("form");
      ImGui::InputText("##field", buffer, sizeof buffer);
      text = buffer;
      field = ImGui::GetItemRectMin();
      ImGui::End();
      window.gui->end_frame();
    }
  }
  char buffer[64] = {};
  std::string text;
  ImVec2 field;

 private:
  App& app_;
};

TEST_F(MenuBarGuiTest, UndoChosenOverATextFieldUndoesTheFieldAndQueuesNothing) {
  run_.resume();
  TextFieldPass form(app());
  own_passes = [&](int count) { form.pass(count); };
  passes(2);
  click(ImVec2(form.field.x + 5, form.field.y + 5));
  gui().queue_input(platform::TextTyped{"abc"});
  passes(2);
  ASSERT_EQ(form.text, "abc");
  ASSERT_TRUE(gui().wants_text_input());

  // The Edit menu opens over the field; its Undo is enabled for the test (no document edit).
  menu().undo_item->enabled = true;
  click(title(1));
  click(row(submenu(1), 0));
  ASSERT_EQ(open_menus(), 0u);
  EXPECT_FALSE(gui().wants_text_input());

  take_menu_clicks(app());
  EXPECT_TRUE(app().pending_actions.empty());
  passes(5);
  EXPECT_EQ(form.text, "ab");  // the field undid its last step
  EXPECT_TRUE(gui().wants_text_input());

  // Without a text field at the menu's opening, Undo is the document's.
  ImGui::SetCurrentContext(gui().context());
  ImGui::ClearActiveID();
  passes(2);
  click(title(1));
  click(row(submenu(1), 0));
  take_menu_clicks(app());
  ASSERT_EQ(app().pending_actions.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<action::Undo>(app().pending_actions[0].action));
}

// Escape closes a menu of the bar, and a pane's popup (its kind picker), as the desktop's menus
// close on it; it does nothing else then: the timeline's selection, which Escape clears when
// nothing is open, stays.
TEST_F(MenuBarGuiTest, EscapeClosesAnOpenMenuOrPopupAndNothingElse) {
  run_.open_sample();
  passes(3);
  present::TimelineState& timeline = app().windows.at(id()).timeline;
  const present::TimeSpan span = app().document->model.timeline.data_span;
  timeline.selection = present::TimeSelection{span.lo + 60, span.lo + 120};
  click(title(0));
  ASSERT_EQ(open_menus(), 1u);
  escape();
  EXPECT_EQ(open_menus(), 0u);
  EXPECT_TRUE(timeline.selection);

  click(control("pane:pane-picker"));
  ASSERT_EQ(open_menus(), 1u);
  escape();
  EXPECT_EQ(open_menus(), 0u);
  EXPECT_TRUE(timeline.selection);

  // With nothing open, Escape is the timeline's.
  escape();
  EXPECT_FALSE(timeline.selection);
}

// A click on a title of the bar opens its menu whatever is open: a pane's popup closes for it,
// and a menu that opened as the pointer passed onto its title from another stays open.
TEST_F(MenuBarGuiTest, AClickOnATitleOpensItsMenuWhateverIsOpen) {
  run_.open_sample();
  passes(3);
  move_to(control("pane:pane-picker"));
  click(control("pane:pane-picker"));
  ASSERT_EQ(open_menus(), 1u);
  click(title(2));
  ASSERT_EQ(open_menus(), 1u);
  click(row(submenu(2), 0));  // Play / Pause
  EXPECT_EQ(drain_menu_event_ids(), (std::vector<std::string>{"pb.playpause"}));

  click(title(0));
  ASSERT_EQ(open_menus(), 1u);
  move_to(title(2));  // Playback opens in File's place
  ASSERT_EQ(open_menus(), 1u);
  click(title(2));
  ASSERT_EQ(open_menus(), 1u);
  click(row(submenu(2), 0));
  EXPECT_EQ(drain_menu_event_ids(), (std::vector<std::string>{"pb.playpause"}));
  // The same towards a title before the open menu's.
  click(title(2));
  ASSERT_EQ(open_menus(), 1u);
  move_to(title(0));
  ASSERT_EQ(open_menus(), 1u);
  click(title(0));
  ASSERT_EQ(open_menus(), 1u);
  click(row(submenu(0), 0));  // Open…
  EXPECT_EQ(drain_menu_event_ids(), (std::vector<std::string>{"file.open"}));
  // A menu the click opened closes on the next click on its title.
  click(title(2));
  ASSERT_EQ(open_menus(), 1u);
  click(title(2));
  EXPECT_EQ(open_menus(), 0u);
}

}  // namespace
}  // namespace tavio
