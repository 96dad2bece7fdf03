// The single keys of a document window.

#include "tavio/app/core/key_rules.h"

#include <gtest/gtest.h>

namespace tavio {
namespace {

// Sets only the named key, the modifiers and the repeat flag; every other field of the press keeps
// its default.
KeyPress named(NamedKey key, std::uint16_t modifiers = 0, bool repeat = false) {
  KeyPress press;
  press.named = key;
  press.modifiers = modifiers;
  press.repeat = repeat;
  return press;
}

// The same as named, but for a press that carries typed text instead of a named key.
KeyPress typed(std::string text, std::uint16_t modifiers = 0, bool repeat = false) {
  KeyPress press;
  press.text = std::move(text);
  press.modifiers = modifiers;
  press.repeat = repeat;
  return press;
}

// The races are empty; the comments at 10 and 20 and the band edges at 5 and 30 are fixed marks
// for the seek tests to land on.
present::TimelineModel timeline_with_races(std::size_t races) {
  present::TimelineModel timeline;
  timeline.races.resize(races);
  for (double t : {10.0, 20.0}) {
    present::TimelineEvent comment;
    comment.time = t;
    timeline.comments.push_back(comment);
  }
  timeline.band_edges = {5.0, 30.0};
  return timeline;
}

// On a mismatch the failure is recorded and a default-constructed A is returned, so the caller can
// still read its fields.
template <class A>
const A& expect(const std::optional<Action>& action) {
  static const A none{};
  EXPECT_TRUE(action && std::holds_alternative<A>(*action));
  return action && std::holds_alternative<A>(*action) ? std::get<A>(*action) : none;
}

TEST(KeyRulesTest, ArrowsSeekByModifiersAndKeepSeekingWhenHeld) {
  const KeyContext context;
  struct Case {
    NamedKey key;
    std::uint16_t modifiers;
    std::optional<double> delta;
  };
  // Shift gives tenths and Ctrl gives tens, and Ctrl with Shift also gives tens, so Ctrl wins; the
  // right-hand Ctrl counts as well, while Alt gives no action.
  const Case cases[] = {
      {NamedKey::ArrowRight, 0, 1.0},
      {NamedKey::ArrowLeft, KMOD_LSHIFT, -0.1},
      {NamedKey::ArrowLeft, KMOD_LCTRL | KMOD_LSHIFT, -10.0},
      {NamedKey::ArrowRight, KMOD_RCTRL, 10.0},
      {NamedKey::ArrowLeft, KMOD_LALT, std::nullopt},
  };
  for (const Case& c : cases) {
    // Each case runs once as a fresh press and once as auto-repeat, and both must give the same
    // seek.
    for (bool repeat : {false, true}) {
      const auto action = single_key_action(named(c.key, c.modifiers, repeat), context);
      if (!c.delta) {
        EXPECT_FALSE(action);
      } else {
        EXPECT_DOUBLE_EQ(expect<action::SeekBy>(action).delta_secs, *c.delta);
      }
    }
  }
  // Space toggles once, however long it is held.
  expect<action::TogglePlayPause>(single_key_action(named(NamedKey::Space), context));
  // A held Space, and Space with Shift, give nothing.
  EXPECT_FALSE(single_key_action(named(NamedKey::Space, 0, true), context));
  EXPECT_FALSE(single_key_action(named(NamedKey::Space, KMOD_LSHIFT), context));
}

TEST(KeyRulesTest, FocusedTextFieldTakesEveryKeyButF11) {
  KeyContext context;
  context.text_field_focused = true;
  // rotation_pane is set, so "r" would rotate if the field were not focused; the focus alone
  // blocks it.
  context.rotation_pane = 4;
  EXPECT_FALSE(single_key_action(typed("r"), context));
  EXPECT_FALSE(single_key_action(named(NamedKey::Space), context));
  expect<action::ToggleFullscreen>(single_key_action(named(NamedKey::F11), context));
  context.text_field_focused = false;
  EXPECT_EQ(expect<action::RotateMedia>(single_key_action(typed("r"), context)).degrees, 90);
  // "L" typed without modifiers turns the other way, by -90 degrees.
  EXPECT_EQ(expect<action::RotateMedia>(single_key_action(typed("L"), context)).degrees, -90);
  // Only without modifiers; with Shift "R" is no rotation (and no later rule either).
  EXPECT_FALSE(single_key_action(typed("R", KMOD_LSHIFT), context));
}

TEST(KeyRulesTest, PaneKeysNeedTheirPane) {
  KeyContext context;
  // With no fit pane and no map pane in the context, these keys give no action.
  EXPECT_FALSE(single_key_action(typed("z"), context));
  EXPECT_FALSE(single_key_action(typed("+"), context));
  context.fit_pane = FitTarget{7, present::PaneFit::Fit};
  context.map_pane = 3;
  // The fit flips away from the current one: Fit gives Fill, and once the pane is at Fill, "z"
  // gives Fit, in either case.
  EXPECT_EQ(expect<action::SetPaneFit>(single_key_action(typed("Z"), context)).fit, present::PaneFit::Fill);
  context.fit_pane->fit = present::PaneFit::Fill;
  EXPECT_EQ(expect<action::SetPaneFit>(single_key_action(typed("z"), context)).fit, present::PaneFit::Fit);
  // "+" still zooms the map with Shift held, by a factor of 2, and "-" targets the map pane given,
  // 3.
  EXPECT_EQ(expect<action::ZoomMap>(single_key_action(typed("+", KMOD_LSHIFT), context)).factor, 2.0);
  EXPECT_EQ(expect<action::ZoomMap>(single_key_action(typed("-"), context)).pane, 3u);

  KeyPress alt_c;
  alt_c.physical = SDL_SCANCODE_C;
  alt_c.modifiers = KMOD_LALT;
  // This press has only a physical C scancode and no text; with Alt it sets the fit, and adding
  // Ctrl gives nothing.
  EXPECT_EQ(expect<action::SetPaneFit>(single_key_action(alt_c, context)).fit, present::PaneFit::Fit);
  alt_c.modifiers = KMOD_LALT | KMOD_LCTRL;
  EXPECT_FALSE(single_key_action(alt_c, context));
}

TEST(KeyRulesTest, NumbersZoomToRacesOnlyWithinTheDocumentsRaces) {
  const present::TimelineModel twelve = timeline_with_races(12);
  const present::TimelineModel two = timeline_with_races(2);
  KeyContext context;
  context.timeline = &two;
  // "3" is beyond the 2 races and gives nothing, while "0" zooms to all races whatever their
  // count.
  EXPECT_FALSE(single_key_action(typed("3"), context));
  expect<action::ZoomTimelineToAll>(single_key_action(typed("0"), context));
  context.timeline = &twelve;
  EXPECT_EQ(expect<action::ZoomTimelineToRace>(single_key_action(typed("12"), context)).race, 12u);
  // Text of two digits, and a leading "+", are still read as race numbers; without a timeline,
  // digits give nothing.
  EXPECT_EQ(expect<action::ZoomTimelineToRace>(single_key_action(typed("+3"), context)).race, 3u);
  context.timeline = nullptr;
  EXPECT_FALSE(single_key_action(typed("1"), context));
}

TEST(KeyRulesTest, CommentsAndBandEdgesSeekPastTheMillisecondAroundThePlayhead) {
  const present::TimelineModel timeline = timeline_with_races(1);
  KeyContext context;
  context.timeline = &timeline;
  context.playhead = 20.0005;
  // The playhead, 20.0005, is within a millisecond of the comment at 20, so "," passes it and
  // lands on 10, and "." finds no comment after it.
  EXPECT_EQ(expect<action::SeekTo>(single_key_action(typed(","), context)).time, 10.0);
  EXPECT_FALSE(single_key_action(typed("."), context));
  // "p" lands on the band edge at 30 and "[" on the one at 5.
  EXPECT_EQ(expect<action::SeekTo>(single_key_action(typed("p"), context)).time, 30.0);
  EXPECT_EQ(expect<action::SeekTo>(single_key_action(typed("["), context)).time, 5.0);
  context.timeline_visibility = TimelineVisibility::Full;
  // From Full, "t" gives Collapsed.
  EXPECT_EQ(expect<action::SetTimelineVisibility>(single_key_action(typed("t"), context)).visibility,
            TimelineVisibility::Collapsed);
}

}  // namespace
}  // namespace tavio
