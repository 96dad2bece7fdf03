// The media window's own controls on the sample race, driven with the pointer and typing in a
// headless application: the interpretation bar, the time-zone menu, the group header and the
// files' menu. Each test checks the actions the window queues.

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "tavio/app/commands/edit_gate.h"
#include "tavio/app/tests/support/media_window_fixture.h"

namespace tavio {
namespace {
namespace media_window_controls_test {

using testing::k360Key;
using testing::kOnboardKey;

class MediaWindowControlsTest : public testing::MediaWindowFixture {
 protected:
  // A window on the onboard camera with its first file selected.
  platform::WindowId window_with_first_file() {
    const platform::WindowId id = open(kOnboardKey).id();
    passes(id, 3);
    key(id, SDLK_DOWN);
    passes(id, 2);
    EXPECT_EQ(window(id).selection.selected.size(), 1u);
    return id;
  }
  MediaWindow& window(platform::WindowId id) { return *find_media_window(app(), id); }
  // The name of another file of the onboard camera.
  std::string other_file(const std::string& name) {
    for (const datasource::MediaGroup& group : open_loaded_document(app())->document.media_groups) {
      if (group.key != kOnboardKey) continue;
      for (const datasource::Asset& asset : group.assets) {
        if (asset.name && *asset.name != name) return *asset.name;
      }
    }
    ADD_FAILURE() << "no other file";
    return {};
  }

  // Typing into the field that has the keyboard, then pressing a key.
  void type(platform::WindowId id, const std::string& text) {
    window(id).gui->queue_input(platform::TextTyped{text});
    pass(id);
  }
  void press(platform::WindowId id, SDL_Scancode scancode, std::uint16_t modifiers = 0) {
    window(id).gui->queue_input(platform::KeyChanged{scancode, true, modifiers});
    pass(id);
    window(id).gui->queue_input(platform::KeyChanged{scancode, false, modifiers});
    window(id).gui->queue_input(platform::ModifiersSet{0});
    pass(id);
  }

  // The one time change queued for the window.
  std::optional<action::SetMediaTime> time_change(platform::WindowId id) {
    std::vector<Action> actions = take_actions(id);
    if (actions.size() != 1 || !std::holds_alternative<action::SetMediaTime>(actions[0])) {
      ADD_FAILURE() << actions.size() << " actions";
      return std::nullopt;
    }
    return std::get<action::SetMediaTime>(std::move(actions[0]));
  }
};

TEST_F(MediaWindowControlsTest, WithoutASelectionTheBarIsDisabled) {
  const platform::WindowId id = open(kOnboardKey).id();
  passes(id, 3);
  click_control(id, "orvan::media-bar-zone-menu");
  passes(id, 2);
  EXPECT_FALSE(control(id, "orvan::media-bar-zone-filter"));
  EXPECT_FALSE(control(id, "orvan::media-bar-file-time"));
  EXPECT_TRUE(take_actions(id).empty());
}

TEST_F(MediaWindowControlsTest, AZoneFoundByNameIsTheSelectedFilesNewZone) {
  const platform::WindowId id = window_with_first_file();
  click_control(id, "orvan::media-bar-zone-menu");
  passes(id, 2);
  ASSERT_TRUE(control(id, "orvan::media-bar-zone-filter"));
  type(id, "berlin");
  pass(id);
  // Filtered out: not drawn at all, or drawn hidden.
  const std::optional<ControlRect> london = control(id, "media-zone:Europe/London");
  EXPECT_FALSE(london && london->shown);
  click_control(id, "media-zone:Europe/Berlin");
  const auto change = time_change(id);
  ASSERT_TRUE(change);
  EXPECT_EQ(change->selection, window(id).selection.selected);
  EXPECT_EQ(change->change, action::MediaTimeChange(action::TimeZoneChange{"Europe/Berlin"}));
  // The menu closed; reopened, its filter is empty again.
  passes(id, 2);
  EXPECT_FALSE(window(id).bar_edit.zone_menu_open);
  EXPECT_TRUE(window(id).bar_edit.zone_filter.empty());
}

// Every zone row's offset, drawn up to the row's right end, lies inside what the zone list
// shows: the list and the search results alike.
TEST_F(MediaWindowControlsTest, TheZoneMenuShowsTheOffsetsWhole) {
  const platform::WindowId id = window_with_first_file();
  click_control(id, "orvan::media-bar-zone-menu");
  passes(id, 2);
  ASSERT_TRUE(control(id, "orvan::media-bar-zone-filter"));
  // The list's visible part, as the toolkit clips what the rows draw.
  const auto list_clip = [&]() -> std::optional<ImRect> {
    for (const ImGuiWindow* w : window(id).gui->context()->Windows) {
      if (w->Active && std::string_view(w->Name).find("zone-list") != std::string_view::npos) return w->InnerClipRect;
    }
    return std::nullopt;
  };
  const auto check_rows = [&](const std::vector<std::string>& names) {
    const std::optional<ImRect> clip = list_clip();
    ASSERT_TRUE(clip);
    int seen = 0;
    for (const std::string& name : names) {
      const std::optional<ControlRect> row = control(id, "media-zone:" + name);
      if (!row || !row->shown) continue;
      ++seen;
      EXPECT_LE(row->max.x, clip->Max.x) << name;
    }
    EXPECT_GT(seen, 0);
  };
  check_rows({"Europe/Berlin", "Europe/London", "UTC", "America/New_York", "Asia/Tokyo", "Australia/Sydney"});
  type(id, "+9");
  pass(id);
  check_rows({"Asia/Tokyo", "Asia/Seoul", "Asia/Pyongyang", "Asia/Jayapura", "Asia/Chita", "Asia/Dili"});
}

TEST_F(MediaWindowControlsTest, AnOffsetIsAppliedOnEnterAndAnEmptiedFieldChangesNothing) {
  const platform::WindowId id = window_with_first_file();
  click_control(id, "orvan::media-bar-offset");
  press(id, SDL_SCANCODE_A, KMOD_LCTRL);
  type(id, "1:30");
  EXPECT_EQ(window(id).bar_edit.offset_input, "1:30");
  press(id, SDL_SCANCODE_RETURN);
  const auto change = time_change(id);
  ASSERT_TRUE(change);
  EXPECT_EQ(change->change, action::MediaTimeChange(action::OffsetChange{90}));
  EXPECT_FALSE(window(id).bar_edit.offset_input);

  // Emptied, then the pointer clicks elsewhere: the field shows the files' offset again.
  click_control(id, "orvan::media-bar-offset");
  press(id, SDL_SCANCODE_A, KMOD_LCTRL);
  press(id, SDL_SCANCODE_BACKSPACE);
  EXPECT_EQ(window(id).bar_edit.offset_input, "");
  click(id, 5, 300);
  passes(id, 2);
  EXPECT_FALSE(window(id).bar_edit.offset_input);
  EXPECT_TRUE(take_actions(id).empty());
}

TEST_F(MediaWindowControlsTest, TypedTextIsDroppedWhenTheSelectionChanges) {
  const platform::WindowId id = window_with_first_file();
  const MediaSelection first = window(id).selection.selected;
  click_control(id, "orvan::media-bar-offset");
  press(id, SDL_SCANCODE_A, KMOD_LCTRL);
  type(id, "7");
  ASSERT_EQ(window(id).bar_edit.offset_input, "7");
  // A secondary click selects another row while the field keeps the keyboard: the text typed
  // for the first file is dropped, nothing is applied.
  const std::string other = other_file(first.front().name.value_or(""));
  click_control(id, "media-row:" + other, 1);
  ASSERT_NE(window(id).selection.selected, first);
  EXPECT_FALSE(window(id).bar_edit.offset_input);
  EXPECT_TRUE(take_actions(id).empty());
}

TEST_F(MediaWindowControlsTest, ClickingAnotherRowAppliesTheTypedOffsetToTheFilesItWasTypedFor) {
  const platform::WindowId id = window_with_first_file();
  const MediaSelection first = window(id).selection.selected;
  click_control(id, "orvan::media-bar-offset");
  press(id, SDL_SCANCODE_A, KMOD_LCTRL);
  type(id, "7");
  click_control(id, "media-row:" + other_file(first.front().name.value_or("")));
  const auto change = time_change(id);
  ASSERT_TRUE(change);
  EXPECT_EQ(change->selection, first);
  EXPECT_EQ(change->change, action::MediaTimeChange(action::OffsetChange{7}));
  EXPECT_NE(window(id).selection.selected, first);
}

TEST_F(MediaWindowControlsTest, NewGroupAsksForTheFirstFreeName) {
  const platform::WindowId id = open(kOnboardKey).id();
  passes(id, 3);
  click_control(id, "media-new-group");
  const std::vector<Action> actions = take_actions(id);
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(std::get<action::AddMediaGroup>(actions[0]).name, "Group 1");
}

TEST_F(MediaWindowControlsTest, RenameTrimsTheNameAndEscapeKeepsTheOldOne) {
  const platform::WindowId id = open(kOnboardKey).id();
  passes(id, 3);
  click_control(id, "media-group-gear");
  passes(id, 2);
  click_control(id, "media-rename-group");
  passes(id, 2);
  ASSERT_TRUE(window(id).rename);
  EXPECT_EQ(window(id).rename->name, "Onboard camera");
  type(id, "  Bow camera  ");  // the whole name was selected: typing replaces it
  press(id, SDL_SCANCODE_RETURN);
  std::vector<Action> actions = take_actions(id);
  ASSERT_EQ(actions.size(), 1u);
  const auto& rename = std::get<action::RenameMediaGroup>(actions[0]);
  EXPECT_EQ(rename.name, "Bow camera");
  EXPECT_EQ(rename.group, (GroupReference{std::string(kOnboardKey), std::string("Onboard camera")}));
  EXPECT_FALSE(window(id).rename);

  click_control(id, "media-group-gear");
  passes(id, 2);
  click_control(id, "media-rename-group");
  passes(id, 2);
  type(id, "Stern");
  press(id, SDL_SCANCODE_ESCAPE);
  passes(id, 2);
  EXPECT_FALSE(window(id).rename);
  EXPECT_TRUE(take_actions(id).empty());
  ASSERT_NE(find_media_window(app(), id), nullptr);  // Escape in the editor only cancels it
}

// The ⚙ menu opens under its button, wherever on the button the pointer clicked.
TEST_F(MediaWindowControlsTest, TheGroupMenuOpensAtItsButton) {
  const platform::WindowId id = open(kOnboardKey).id();
  passes(id, 3);
  const std::optional<ControlRect> gear = control(id, "media-group-gear");
  ASSERT_TRUE(gear);
  click(id, gear->max.x - 2, gear->max.y - 2);
  passes(id, 2);
  const std::optional<ControlRect> rename = control(id, "media-rename-group");
  ASSERT_TRUE(rename);
  ImGui::SetCurrentContext(window(id).gui->context());
  const ImVec2 padding = ImGui::GetStyle().WindowPadding;
  // The first row lies within the menu's padding of the button's bottom-left corner.
  EXPECT_GE(rename->min.x, gear->min.x);
  EXPECT_LE(rename->min.x, gear->min.x + padding.x);
  EXPECT_GE(rename->min.y, gear->max.y);
  EXPECT_LE(rename->min.y, gear->max.y + padding.y);
}

TEST_F(MediaWindowControlsTest, TheFilesMenuMovesToAnotherGroup) {
  const platform::WindowId id = window_with_first_file();
  const std::string name = window(id).selection.selected.front().name.value_or("");
  click_control(id, "media-row:" + name, 1);
  passes(id, 2);
  ASSERT_TRUE(control(id, "media-move-menu"));
  click_control(id, "media-move-menu");
  passes(id, 2);
  EXPECT_FALSE(control(id, "media-move-to-Onboard camera"));  // not its own group
  click_control(id, "media-move-to-360 camera");
  std::vector<Action> actions = take_actions(id);
  ASSERT_EQ(actions.size(), 1u);
  const auto& move = std::get<action::MoveMedia>(actions[0]);
  EXPECT_EQ(move.selection, window(id).selection.selected);
  EXPECT_EQ(move.destination, action::MoveDestination(action::MoveDestinationExisting{
                                  GroupReference{std::string(k360Key), std::string("360 camera")}}));
}

}  // namespace media_window_controls_test
}  // namespace
}  // namespace tavio
