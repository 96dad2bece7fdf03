// Menu ids and the Ctrl shortcuts that stand for them.

#include <gtest/gtest.h>

#include "tavio/app/core/menu_ids.h"
#include "tavio/app/core/shortcuts.h"

namespace tavio {
namespace {

using Recent = std::vector<std::string>;

// Recent ids resolve only to a decimal index below the list's size, so an empty list rejects even
// recent.0.
TEST(MenuIdsTest, RecentEntriesNeedAPositionInsideTheList) {
  Recent ten;
  for (int i = 0; i < 10; ++i) ten.push_back("/docs/r" + std::to_string(i) + ".tvd3");
  EXPECT_EQ(action_for_menu_id("recent.0", {}), std::nullopt);
  // The rejected forms are an index equal to the size, a negative index, non-digits, an empty
  // index and the placeholder id.
  for (const char* bad : {"recent.10", "recent.-1", "recent.x", "recent.", "recent.none"}) {
    EXPECT_EQ(action_for_menu_id(bad, ten), std::nullopt) << bad;
  }
  const auto tenth = action_for_menu_id("recent.9", ten);
  ASSERT_TRUE(tenth && std::holds_alternative<action::OpenPath>(*tenth));
  EXPECT_EQ(std::get<action::OpenPath>(*tenth).path, "/docs/r9.tvd3");
  // A leading plus sign is accepted, so recent.+1 opens the second path.
  EXPECT_EQ(std::get<action::OpenPath>(*action_for_menu_id("recent.+1", ten)).path, "/docs/r1.tvd3");
}

// Only rates listed in the menu are accepted, spelled exactly as in their ids: 0.3 and 4 are not
// listed, and "1.0" and "01" are other spellings of listed rates.
TEST(MenuIdsTest, RatesAndOverlayFactorsByTheirNumberTexts) {
  struct Case {
    const char* id;
    std::optional<double> rate;
  };
  for (const Case& c : {Case{"pb.rate.0.1", 0.1}, Case{"pb.rate.10", 10.0}, Case{"pb.rate.1.5", 1.5},
                        Case{"pb.rate.0.3", std::nullopt}, Case{"pb.rate.1.0", std::nullopt},
                        Case{"pb.rate.01", std::nullopt}, Case{"pb.rate.4", std::nullopt}}) {
    const auto action = action_for_menu_id(c.id, {});
    if (!c.rate) {
      EXPECT_EQ(action, std::nullopt) << c.id;
    } else {
      ASSERT_TRUE(action) << c.id;
      EXPECT_EQ(std::get<action::SetPlaybackRate>(*action).rate, *c.rate) << c.id;
    }
  }
  const auto scale = action_for_menu_id("view.overlay.0.75", {});
  ASSERT_TRUE(scale);
  EXPECT_EQ(std::get<action::SetOverlayScale>(*scale).scale, present::OverlayScale::fixed(0.75f));
  EXPECT_EQ(std::get<action::SetOverlayScale>(*action_for_menu_id("view.overlay.auto", {})).scale,
            present::OverlayScale::automatic());
  // The auto overlay id is matched case-sensitively.
  EXPECT_EQ(action_for_menu_id("view.overlay.AUTO", {}), std::nullopt);
  EXPECT_EQ(std::get<action::SeekBy>(*action_for_menu_id("pb.skipback", {})).delta_secs, -10.0);
}

// The row is chosen by the typed character and the exact modifier set, with left and right keys
// counted alike and lock keys ignored; an extra Alt or a missing Ctrl matches nothing.
TEST(MenuShortcutsTest, TypedCharacterAndExactModifiersPickTheRow) {
  const std::uint16_t ctrl = KMOD_LCTRL;
  const std::uint16_t ctrl_shift = KMOD_LCTRL | KMOD_RSHIFT;
  struct Case {
    char32_t typed;
    std::uint16_t modifiers;
    std::optional<std::size_t> variant;
  };
  // Expected values are indices into the action variant, so reordering its alternatives changes
  // them.
  const Case cases[] = {
      {U'S', ctrl_shift, 3},                                 // SaveAs
      {U's', ctrl, 2},                                       // Save
      {U's', static_cast<std::uint16_t>(ctrl_shift | KMOD_LALT), std::nullopt},
      {U'o', ctrl_shift, std::nullopt},
      {U',', ctrl, 17},                                      // OpenSettings
      {U'q', ctrl, 4},                                       // Quit
      {U'z', static_cast<std::uint16_t>(KMOD_RCTRL | KMOD_CAPS), 62},  // a lock key is no modifier
      {U'y', ctrl, 63},
      {U'C', ctrl_shift, 61},
      {U'x', ctrl, std::nullopt},
      {U's', 0, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto action = action_for_shortcut(c.typed, c.modifiers, {});
    // The character is cast to a number so a failure message prints it readably.
    ASSERT_EQ(action.has_value(), c.variant.has_value()) << static_cast<std::uint32_t>(c.typed);
    if (action) EXPECT_EQ(action->index(), *c.variant) << static_cast<std::uint32_t>(c.typed);
  }
  EXPECT_EQ(std::get<action::SetPlaybackRate>(*action_for_shortcut(U'2', ctrl, {})).rate, 2.0);
}

}  // namespace
}  // namespace tavio
