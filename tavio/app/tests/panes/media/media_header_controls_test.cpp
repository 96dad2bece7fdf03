// The media pane's header controls on the offscreen GUI: one action per click, nothing from a
// disabled control, and the export menu's entries.

#include <gtest/gtest.h>

#include "present/layout/geometry.h"
#include "tavio/app/panes/media/media_header_controls.h"
#include "tavio/app/tests/panes/media/gui_stage.h"

namespace tavio {
namespace {

// The rectangle of the last item drawn.
present::Rect last_item() {
  // The item's min and max corners turned into x, y, width and height. For example, min (20, 20)
  // and max (33, 31) give the 13 by 11 that the files button test expects.
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  return {min.x, min.y, max.x - min.x, max.y - min.y};
}

// Draws `control` at (20, 20), clicks the middle of what it drew and gives the actions of every
// pass.
std::vector<Action> click_control(testing::GuiStage& stage, const std::function<void(std::vector<Action>&)>& control,
                                  present::Rect* drawn = nullptr) {
  // Collects actions across all six passes, so a size of 1 means drawing alone appends nothing and
  // the click appends exactly once.
  std::vector<Action> actions;
  present::Rect item;
  auto draw = [&] {
    // Reset on every pass so the item lands where the click is aimed.
    ImGui::SetCursorScreenPos(ImVec2(20, 20));
    control(actions);
    item = last_item();
  };
  // Two passes first, so that item holds the drawn rectangle before the click is aimed at its
  // middle.
  stage.frames(draw, 2);
  stage.click(item.x + item.width / 2, item.y + item.height / 2);
  // Further passes consume the queued move, press and release and let the control act on them.
  stage.frames(draw, 4);
  // The rectangle from the last pass.
  if (drawn != nullptr) *drawn = item;
  return actions;
}

TEST(MediaHeaderControls, OffsetToggleAppendsOneActionOnlyWhenEnabled) {
  auto stage = testing::open_gui_stage(300, 120);
  ASSERT_TRUE(stage);
  auto toggle = [&](bool open, bool enabled) {
    return click_control(*stage, [&](std::vector<Action>& a) {
      time_offset_toggle(*stage->fonts, 7, "Onboard camera", open, enabled, a);
    });
  };
  // Both open states append the same toggle action for pane 7. With enabled false, the click
  // appends nothing.
  for (bool open : {false, true}) {
    const auto actions = toggle(open, true);
    ASSERT_EQ(actions.size(), 1u) << open;
    EXPECT_EQ(std::get<action::ToggleOffsetAdjuster>(actions[0]).pane, 7u);
  }
  EXPECT_TRUE(toggle(false, false).empty());
}

TEST(MediaHeaderControls, FilesButtonOpensTheGroupsMediaWindow) {
  auto stage = testing::open_gui_stage(300, 120);
  ASSERT_TRUE(stage);
  present::Rect icon;
  const auto actions =
      click_control(*stage, [&](std::vector<Action>& a) { media_files_button(9, "grp-a", a); }, &icon);
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(std::get<action::OpenMediaWindow>(actions[0]).group, std::optional<std::string>("grp-a"));
  EXPECT_EQ(icon.width, 13);
  EXPECT_EQ(icon.height, 11);
}

TEST(MediaHeaderControls, PlainExportButtonExportsTheVideoOrNothing) {
  auto stage = testing::open_gui_stage(300, 120);
  ASSERT_TRUE(stage);
  // This differs from nothing below only in its third field, which alone decides whether the click
  // exports the video or does nothing.
  const present::HeaderExportState video{0, 0, true, false};
  const auto actions = click_control(
      *stage, [&](std::vector<Action>& a) { media_export_control(*stage->fonts, video, "grp-a", a); });
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(std::get<action::ExportVideo>(actions[0]).source, "grp-a");
  const present::HeaderExportState nothing{0, 0, false, false};
  EXPECT_TRUE(click_control(*stage, [&](std::vector<Action>& a) {
                media_export_control(*stage->fonts, nothing, "grp-a", a);
              }).empty());
}

TEST(MediaHeaderControls, ExportButtonOpensTheMenuWhoseEntriesPushTheirActions) {
  auto stage = testing::open_gui_stage(400, 300);
  ASSERT_TRUE(stage);
  const present::HeaderExportState state{12, 3, true, true};
  std::vector<Action> actions;
  present::Rect button;
  bool menu_open = false;
  stage->frames([&] {
    ImGui::SetCursorScreenPos(ImVec2(20, 20));
    media_export_control(*stage->fonts, state, "grp-a", actions);
    button = last_item();
  }, 2);
  // The click opens the menu and appends no action.
  stage->click(button.x + button.width / 2, button.y + button.height / 2);
  stage->frames([&] {
    ImGui::SetCursorScreenPos(ImVec2(20, 20));
    media_export_control(*stage->fonts, state, "grp-a", actions);
    menu_open = ImGui::IsPopupOpen("media-export-menu");
  }, 3);
  EXPECT_TRUE(menu_open);
  EXPECT_TRUE(actions.empty());  // the button only opens the menu

  // The menu's last entry is "Export all 12 photos…".
  present::Rect last;
  bool opened = false;
  auto menu = [&] {
    // OpenPopup runs only on the first pass, and the popup stays open after it. Its own name draws
    // the menu directly at (20, 20) without the button.
    if (!std::exchange(opened, true)) ImGui::OpenPopup("export-test");
    ImGui::SetNextWindowPos(ImVec2(20, 20));
    if (ImGui::BeginPopup("export-test")) {
      media_pane_export_menu(state, "grp-a", actions);
      // The menu's final entry, which is the one clicked.
      last = last_item();
      ImGui::EndPopup();
    }
  };
  stage->frames(menu, 2);
  stage->click(last.x + last.width / 2, last.y + last.height / 2);
  stage->frames(menu, 4);
  // actions was empty after the button part, so this single action comes from the menu entry.
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(std::get<action::ExportAllPhotos>(actions[0]).source, "grp-a");
}

}  // namespace
}  // namespace tavio
