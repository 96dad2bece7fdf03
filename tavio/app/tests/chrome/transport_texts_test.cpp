// The transport bar's texts and width plan, measured by a stand-in for the GUI's text layout:
// every code point is as wide as the font's size times a factor of its own.

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "tavio/app/chrome/transport_texts.h"
#include "tavio/app/core/app.h"

namespace tavio {
namespace {

// 0.5 × the font size per code point.
class FixedWidthText final : public TextMeasurer {
 public:
  // Counts a code point, not a byte, as one character, so "Å" or "…" measures the same as "x".
  // With a 12-point font every code point is 6 points wide, which is the figure the worked numbers
  // below rest on.
  float width(std::string_view text, FontChoice font) const override {
    // width is const, so the counter is mutable. Tests read it to bound how many prefixes a
    // truncation measures.
    ++calls;
    return 0.5f * font.size * static_cast<float>(base::utf8_code_points(text).size());
  }
  mutable int calls = 0;
};

// Muted groups are skipped. One or two heard groups are named in list order, joined by ", ", and
// three heard groups give their count. An empty list reads "none", while a list with only muted
// groups reads "off".
TEST(AudioMixSummary, NamesUpToTwoHeardGroupsElseCountsThem) {
  const AudioGroupChoice bow{"b", "Bow", true};
  const AudioGroupChoice stern{"s", "Stern", true};
  const AudioGroupChoice mast{"m", "Mast", true};
  const AudioGroupChoice muted{"x", "Muted", false};
  EXPECT_EQ(audio_mix_summary({}), "none");
  EXPECT_EQ(audio_mix_summary({muted}), "off");
  EXPECT_EQ(audio_mix_summary({bow, muted}), "Bow");
  EXPECT_EQ(audio_mix_summary({bow, muted, stern}), "Bow, Stern");
  EXPECT_EQ(audio_mix_summary({bow, stern, mast}), "3");
}

// The button always shows two decimals. Menu labels drop trailing zeros. labels must list the
// rates in the order of kPlaybackRates. The tick tolerates tiny errors (0.25 + 1e-9 still ticks
// 0.25), and a rate not on the list, such as 0.75, ticks no row.
TEST(PlaybackRateTexts, ButtonHasTwoDecimalsAndMenuTicksAtMostOne) {
  EXPECT_EQ(rate_button_text(1.0), "1.00×");
  EXPECT_EQ(rate_button_text(0.25), "0.25×");
  const char* labels[] = {"0.1×", "0.25×", "0.5×", "1×", "1.25×", "1.5×", "2×", "3×", "5×", "10×"};
  for (std::size_t i = 0; i < kPlaybackRates.size(); ++i) EXPECT_EQ(rate_item_text(kPlaybackRates[i]), labels[i]);
  const auto ticks = [](double current) {
    int n = 0;
    for (double rate : kPlaybackRates) n += rate_item_ticked(current, rate) ? 1 : 0;
    return n;
  };
  EXPECT_EQ(ticks(1.0), 1);
  EXPECT_TRUE(rate_item_ticked(0.25 + 1e-9, 0.25));
  EXPECT_EQ(ticks(0.75), 0);
}

// Sets only the GUI rate, the playing flag and the sources; every other field keeps
// FrameStatistics' default.
FrameStatistics statistics(double ui, bool playing, std::vector<SourceRate> sources) {
  FrameStatistics s;
  s.ui_fps = ui;
  s.playing = playing;
  s.sources = std::move(sources);
  return s;
}

// A SourceRate holds the presented rate, then the declared rate, then the name. The badge rounds
// to whole fps: 59.9 gives "60". While playing, the slowest source still presenting frames sets
// the low end: 29.97 rounds to 30, giving "30–60". A parked source (no presented rate) is ignored.
// While paused, sources are not considered at all.
TEST(FrameStatisticsTexts, BadgeAndHover) {
  const SourceRate bow{29.97, 29.97, "Bow cam"};
  const SourceRate stern{50.0, 50.0, "Stern cam"};
  const SourceRate parked{std::nullopt, 25.0, "Spare"};
  struct Case {
    FrameStatistics stats;
    const char* badge;
    const char* hover;
  };
  const Case cases[] = {
      // Paused: the GUI rate alone, no slowest video.
      {statistics(59.9, false, {bow, stern}), "60 fps", "UI 59.9 fps in this window\nClick for per-source and per-pane detail"},
      {statistics(59.9, true, {bow, parked}), "30–60 fps",
       "UI 59.9 fps in this window\nSlowest video: Bow cam at 30.0 fps\nClick for detail"},
      // A source as fast as the GUI is not named; equal rounded ends give one value.
      {statistics(50.0, true, {stern}), "50 fps", "UI 50.0 fps in this window\nClick for per-source and per-pane detail"},
      {statistics(59.9, true, {parked}), "60 fps", "UI 59.9 fps in this window\nClick for per-source and per-pane detail"},
      {statistics(0, false, {}), "0 fps", "UI 0.0 fps in this window\nClick for per-source and per-pane detail"},
      // The first of equally slow sources is named.
      {statistics(60, true, {{24.0, {}, "A"}, {24.0, {}, "B"}}), "24–60 fps",
       "UI 60.0 fps in this window\nSlowest video: A at 24.0 fps\nClick for detail"},
  };
  // Badge and hover come from the same statistics, so each case pins both texts together.
  for (const Case& c : cases) {
    EXPECT_EQ(frame_rate_range_label(c.stats), c.badge);
    EXPECT_EQ(performance_summary_text(c.stats), c.hover);
  }
}

// The budget is one display frame in whole microseconds. 1e6 / 144 = 6944.4 gives 6944. Without a
// known rate, 120 Hz is assumed: 1e6 / 120 = 8333.3 gives 8333.
TEST(FrameStatisticsTexts, PopupLines) {
  FrameStatistics known;
  known.refresh_known = true;
  known.refresh_hz = 144;
  const FrameBudget budget = frame_budget(known);
  EXPECT_EQ(budget.micros, 6944u);
  EXPECT_EQ(paint_reference_text(budget),
            "Worst single paint of the last second. The 6944 µs is one 144 Hz frame (this window's display), shown as "
            "a reference — not this pane's share of it.");
  const FrameBudget assumed = frame_budget(FrameStatistics{});
  EXPECT_EQ(assumed.micros, 8333u);
  EXPECT_EQ(paint_reference_text(assumed),
            "Worst single paint of the last second. The 8333 µs is one 120 Hz frame (assumed, since the display did "
            "not report its rate), shown as a reference — not this pane's share of it.");
  // A display reporting 0 Hz gives the largest budget rather than a failure.
  FrameStatistics zero;
  zero.refresh_known = true;
  // A known rate of 0 Hz yields the largest 32-bit unsigned value instead of a division failure.
  EXPECT_EQ(frame_budget(zero).micros, 4'294'967'295u);

  // A paint time of 0.0042 s is shown as 4200 µs over the 8333 µs budget. A pane not painted shows
  // a dash and is dimmed.
  const ReadoutLine painted = pane_paint_line({true, 0.0042, "Map"}, assumed);
  EXPECT_EQ(painted.text, "Map 4200/8333 µs");
  EXPECT_EQ(painted.hover, paint_reference_text(assumed));
  EXPECT_FALSE(painted.dimmed);
  const ReadoutLine unpainted = pane_paint_line({false, 0, "Chart"}, assumed);
  EXPECT_EQ(unpainted.text, "Chart — µs");
  EXPECT_EQ(unpainted.hover, "Not painted in the last second");
  EXPECT_TRUE(unpainted.dimmed);

  // The presented 29.97 fps is shown with one decimal as 30.0, over the declared rate. With no
  // declared rate the "/declared" part and its hover change. With no presented rate the source
  // reads "parked" and is dimmed.
  EXPECT_EQ(source_rate_line({29.97, 30.0, "Bow"}).text, "Bow 30.0/30.0 fps");
  EXPECT_EQ(source_rate_line({29.97, 30.0, "Bow"}).hover, "Frames presented per second, over the rate the file declares");
  EXPECT_EQ(source_rate_line({12.5, std::nullopt, "Bow"}).text, "Bow 12.5 fps");
  EXPECT_EQ(source_rate_line({12.5, std::nullopt, "Bow"}).hover, "Frames presented per second (file declares no rate)");
  const ReadoutLine parked = source_rate_line({std::nullopt, 25.0, "Spare"});
  EXPECT_EQ(parked.text, "Spare parked");
  EXPECT_EQ(parked.hover, "Not decoding — no pane shows this source");
  EXPECT_TRUE(parked.dimmed);
}

// At 6 points per code point, "Fjord" (30) fits a width of exactly 30, so equal counts as fitting.
// "Fjord Runner" (72) is cut to four code points plus "…" = 30. At 35.9 it is still cut, because
// six code points would need 36. A width smaller than the ellipsis still returns "…", never an
// empty string.
TEST(TruncateToWidth, CutsWholeCodePointsAndEndsWithEllipsis) {
  const FixedWidthText text;
  const FontChoice font = proportional(12.0f);  // 6 points per code point
  EXPECT_EQ(truncate_to_width(text, "Fjord", font, 30), "Fjord");
  EXPECT_EQ(truncate_to_width(text, "Fjord Runner", font, 30), "Fjor…");
  EXPECT_EQ(truncate_to_width(text, "Fjord Runner", font, 35.9f), "Fjor…");
  EXPECT_EQ(truncate_to_width(text, "Åsgård Ørn", font, 24), "Åsg…");
  EXPECT_EQ(truncate_to_width(text, "Fjord Runner", font, 8), "…");
  EXPECT_EQ(truncate_to_width(text, "Fjord Runner", font, 2), "…");
  // Halving measures a handful of prefixes, not every one.
  FixedWidthText counted;
  // 200 code points need 1200 points against 600. Fewer than 12 measurements shows a halving
  // search over prefix lengths rather than a scan.
  truncate_to_width(counted, std::string(200, 'x'), font, 600);
  EXPECT_LT(counted.calls, 12);
}

// Width 600 holds 100 code points, so 99 "x" plus "…". The 20-million-byte text is measured fewer
// than 13 times. Even with unlimited room at most 1024 code points are shown: 2000 gains an
// ellipsis, while exactly 1024 comes back whole.
TEST(TruncateToWidth, AVeryLongTextIsMeasuredAndShownOnlyInItsHead) {
  const FontChoice font = proportional(12.0f);  // 6 points per code point
  FixedWidthText counted;
  const std::string huge(20'000'000, 'x');
  EXPECT_EQ(truncate_to_width(counted, huge, font, 600), std::string(99, 'x') + "…");
  EXPECT_LT(counted.calls, 13);
  // Room for all of it still shows no more than the head.
  const FixedWidthText text;
  EXPECT_EQ(truncate_to_width(text, std::string(2000, 'x'), font, 1e9f), std::string(1024, 'x') + "…");
  EXPECT_EQ(truncate_to_width(text, std::string(1024, 'x'), font, 1e9f), std::string(1024, 'x'));
}

}  // namespace
}  // namespace tavio

namespace tavio {
namespace {

class TransportPlanTest : public ::testing::Test {
 protected:
  // Each name gets key "k<i>" and is also selected, so every boat occupies a slot. The readout,
  // the single heard "Bow" group and 60 fps are fixed, so the part widths in the tests below stay
  // constant.
  WindowPassInputs inputs(std::vector<std::string> names) {
    WindowPassInputs in{app_};
    for (std::size_t i = 0; i < names.size(); ++i) {
      in.boats.push_back({"k" + std::to_string(i), names[i], std::nullopt});
      in.selection.push_back("k" + std::to_string(i));
    }
    in.readout = "2024-06-15 12:37:50.0 +02:00";
    in.audio_groups = {{"b", "Bow", true}};
    in.statistics.ui_fps = 60;
    return in;
  }
  // WindowPassInputs is built from an App, so the fixture holds a default one.
  App app_{LaunchOptions{}, AppState{}};
  FixedWidthText text_;
  const TransportSpacing spacing_{8, 4, 0};
};

// All parts need 76 + 259.5 + 23.5 + 47 + 40.5 + 66 = 512.5, and 512.5 still fits. Parts go in
// this order: summary (500 ≥ 489), badge (450 ≥ 442), rate (420 ≥ 401.5), then the date (350 ≥
// 335.5). Below 335.5 the slots are squeezed. At 300, (300 − 259.5) / 2 = 20.25 is raised to the
// 56-point floor.
TEST_F(TransportPlanTest, NarrowingDropsPartsInOrderThenSqueezesSlots) {
  // Slots 2 × (5 · 6 + 8) = 76; fixed 259.5; summary 23.5, badge 47, rate 40.5, date 66.
  const WindowPassInputs in = inputs({"Alpha", "Bravo"});
  struct Case {
    float width;
    TransportPlan expected;
  };
  const Case cases[] = {
      {600, {true, true, true, true, false, 0}},
      {512.5f, {true, true, true, true, false, 0}},
      {500, {false, true, true, true, false, 0}},
      {450, {false, false, true, true, false, 0}},
      {420, {false, false, false, true, false, 0}},
      {350, {false, false, false, false, false, 0}},
      // Squeezed, but never below 56 points a slot.
      {300, {false, false, false, false, true, 56}},
      {0, {false, false, false, false, true, 56}},
  };
  // Each case streams its width so a failing row is identifiable.
  for (const Case& c : cases) {
    const TransportPlan plan = plan_transport(text_, spacing_, c.width, in);
    EXPECT_EQ(plan.audio_summary, c.expected.audio_summary) << c.width;
    EXPECT_EQ(plan.badge, c.expected.badge) << c.width;
    EXPECT_EQ(plan.rate, c.expected.rate) << c.width;
    EXPECT_EQ(plan.long_time, c.expected.long_time) << c.width;
    EXPECT_EQ(plan.squeeze, c.expected.squeeze) << c.width;
    EXPECT_EQ(plan.slot_width, c.expected.slot_width) << c.width;
  }
  // Long names share what the fixed parts leave: (389.5 − 259.5) / 2.
  const TransportPlan squeezed = plan_transport(text_, spacing_, 389.5f, inputs({"Alphabetical", "Bravissimo!!"}));
  EXPECT_TRUE(squeezed.squeeze);
  // The 12-code-point names need 80 points a slot, so 419.5 in total exceeds 389.5 even with every
  // optional part dropped. The share is 65, above the 56 floor, so it is used as is.
  EXPECT_EQ(squeezed.slot_width, 65.0f);
}

// A plan that is not squeezed returns the name untouched. At 60 points, 52 remain: 52 / 6 = 8.67,
// so eight code points including "…". "Bow" (18) fits whole. At 10 points only 2 remain, so the
// ellipsis alone.
TEST_F(TransportPlanTest, SqueezedSlotsCutLongNamesWithAnEllipsis) {
  TransportPlan plan;
  EXPECT_EQ(boat_slot_label(text_, "Fjord Runner", plan, spacing_), "Fjord Runner");
  // A 60-point slot leaves 60 − 2·4 = 52 points: eight code points of 6, the last one "…".
  plan.squeeze = true;
  plan.slot_width = 60;
  EXPECT_EQ(boat_slot_label(text_, "Fjord Runner", plan, spacing_), "Fjord R…");
  EXPECT_EQ(boat_slot_label(text_, "Bow", plan, spacing_), "Bow");
  // Too narrow for any character: the ellipsis alone.
  plan.slot_width = 10;
  EXPECT_EQ(boat_slot_label(text_, "Fjord Runner", plan, spacing_), "…");
}

TEST_F(TransportPlanTest, KeysWithoutBoatsAndAbsentReadout) {
  WindowPassInputs in = inputs({"Alpha"});
  in.selection.push_back("ghost");
  // A key with no matching boat is shown as the key itself.
  EXPECT_EQ(slot_name(in.boats, "ghost"), "ghost");
  EXPECT_EQ(slot_name(in.boats, "k0"), "Alpha");
  // Without a readout the time texts are empty and the bar still plans.
  in.readout.reset();
  const TransportPlan plan = plan_transport(text_, spacing_, 1000, in);
  EXPECT_TRUE(plan.long_time);
  EXPECT_FALSE(plan.squeeze);
}

}  // namespace
}  // namespace tavio
