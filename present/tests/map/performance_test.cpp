// Performance colouring: channel choice, the scale from samples, colours and legend values.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "present/map/performance.h"

namespace present {
namespace {
namespace performance_test {

// Splits 0xRRGGBB into its three bytes; each cast keeps the low 8 bits of the shifted value.
constexpr PackedColour hex(std::uint32_t rrggbb) {
  return pack_rgb(static_cast<std::uint8_t>(rrggbb >> 16), static_cast<std::uint8_t>(rrggbb >> 8),
                  static_cast<std::uint8_t>(rrggbb));
}

// A boat reduced to a key and its channel names, the shape every lookup below is given.
struct Boat {
  std::string key;
  std::vector<std::string> channel_names;
};

// The light, base and dark shades derived from one track colour, used as the reference throughout.
const PerformanceColours GREEN_TRACK = performance_colour(hex(0x3CF518));

TEST(Performance, KindNamesRoundTrip) {
  for (size_t k = 0; k < PERFORMANCE_METRIC_COUNT; ++k) {
    const auto kind = static_cast<PerformanceMetric>(k);
    EXPECT_EQ(performance_metric_from_name(performance_metric_name(kind)), kind);
  }
  EXPECT_EQ(performance_channel(PerformanceMetric::Sog), "SOG");
  EXPECT_EQ(performance_metric_name(PerformanceMetric::VmgPercOfTarget), "VmgPercOfTarget");
  EXPECT_EQ(performance_channel(PerformanceMetric::VmgPercOfTarget), "VMGPercOfTarget");
  // Name parsing is case-sensitive, and a kind's channel name can differ from its own, as
  // VMGPercOfTarget does.
  EXPECT_FALSE(performance_metric_from_name("sog"));
}

TEST(Performance, ResolvesFromTheSelectedKindOnward) {
  const std::vector<Boat> boats{{"a", {"VMG", "VMGPercOfTarget"}}, {"b", {"VMGPercOfTarget"}}, {"c", {"sog", "SOG_x"}}};
  // The search runs from the selected kind onward: a has no SOG, so Sog resolves to the VMG found
  // after it.
  EXPECT_EQ(resolve_performance_channel(boats, "a", PerformanceMetric::Sog),
            (ResolvedPerformance{"VMG", PerformanceMetric::Vmg}));
  EXPECT_EQ(resolve_performance_channel(boats, "a", PerformanceMetric::VmgPercOfTarget),
            (ResolvedPerformance{"VMGPercOfTarget", PerformanceMetric::VmgPercOfTarget}));
  // b has only VMGPercOfTarget, which comes before Sog, so nothing resolves onward; b still has a
  // metric, so no reason is given.
  EXPECT_FALSE(resolve_performance_channel(boats, "b", PerformanceMetric::Sog));
  EXPECT_FALSE(performance_unavailable_reason(boats, std::optional<std::string>("b"), false));
  // Matching ignores case, so "sog" counts as SOG, while "SOG_x" does not.
  EXPECT_EQ(resolve_performance_channel(boats, "c", PerformanceMetric::Sog),
            (ResolvedPerformance{"sog", PerformanceMetric::Sog}));
  EXPECT_FALSE(resolve_performance_channel(boats, "z", PerformanceMetric::Sog));
  EXPECT_TRUE(boat_has_performance_metric(boats, "a", PerformanceMetric::Vmg));
  // boat_has_performance_metric checks the one kind, with no onward search.
  EXPECT_FALSE(boat_has_performance_metric(boats, "a", PerformanceMetric::Vmc));  // no fallback
  EXPECT_FALSE(boat_has_performance_metric(boats, "z", PerformanceMetric::Vmg));
}

TEST(Performance, WidthChannel) {
  const std::vector<Boat> boats{{"abs", {"TWA", "TWA_Abs"}}, {"twa", {"twa"}}, {"none", {"TWS"}}};
  // TWA_Abs wins over TWA and flags false; a lone lowercase "twa" is found with the flag true.
  EXPECT_EQ(resolve_track_width_channel(boats, "abs"), (TrackWidthChannel{"TWA_Abs", false}));
  EXPECT_EQ(resolve_track_width_channel(boats, "twa"), (TrackWidthChannel{"twa", true}));
  EXPECT_FALSE(resolve_track_width_channel(boats, "none"));
  EXPECT_FALSE(resolve_track_width_channel(boats, "z"));
}

TEST(Performance, Messages) {
  const std::vector<Boat> boats{{"a", {"BoatSpeed"}}, {"b", {"TWS"}}, {"c", {"Vmc", "TWA"}}};
  auto reason = [&](std::optional<std::string> key, bool width) {
    return performance_unavailable_reason(boats, key, width);
  };
  // Each reason names what is missing: no selection, an unknown key, no metric channel, or, when
  // width is asked for, no TWA.
  EXPECT_EQ(*reason(std::nullopt, false), "No boat is selected, so there is no track to colour.");
  EXPECT_EQ(*reason("z", false), "The primary boat has no channels in this document.");
  EXPECT_EQ(*reason("b", false),
            "The primary boat has none of VMGPercOfTarget, BoatSpeedPercOfTarget, BoatSpeedPercOfPolar, BoatSpeed, "
            "SOG, VMG, VMC, so there is no performance metric to colour the track by.");
  EXPECT_FALSE(reason("a", false));
  EXPECT_EQ(*reason("a", true),
            "The primary boat has no TWA channel, so there is no wind angle to set the track width from.");
  // c has both a metric and TWA, so neither request has a reason.
  EXPECT_FALSE(reason("c", true));
}

TEST(Performance, PercentKindsUseTheFixedRamp) {
  // Percent kinds ignore the samples: has_range is false and a fixed ramp applies.
  const PerformanceScale scale = performance_colour_range({1, 2, 3}, PerformanceMetric::BoatSpeedPercOfPolar);
  EXPECT_FALSE(scale.has_range);
  const struct {
    double value;
    std::uint32_t rgb;
  } cases[] = {{79, 0x8B0000}, {80, 0x8B0000}, {100, 0x008000}, {120, 0x000000}, {NAN, 0xDDDDDD}};
  for (const auto& c : cases) EXPECT_EQ(performance_scale_colour(scale, c.value, GREEN_TRACK), hex(c.rgb)) << c.value;
  // The rounded form takes 99.5 to 100 and so hits the green exactly; the plain form lands just
  // off it.
  EXPECT_EQ(performance_scale_colour_rounded(scale, 99.5, GREEN_TRACK), hex(0x008000));
  EXPECT_NE(performance_scale_colour(scale, 99.5, GREEN_TRACK), hex(0x008000));
  EXPECT_EQ(performance_scale_colour_rounded(scale, NAN, GREEN_TRACK), hex(0xDDDDDD));
  EXPECT_EQ(performance_legend_ticks(scale), (std::vector<double>{80, 90, 100, 110}));
}

TEST(Performance, ScaleRoundsOutwardToNiceSteps) {
  // Two samples: the padding is clipped to the samples, so the bounds are the samples.
  const struct {
    double a, b, low, high;
  } cases[] = {{3.361, 12.589, 3, 13}, {4.0, 7.3, 4, 7.5}, {0.123, 0.456, 0.1, 0.5}};
  for (const auto& c : cases) {
    // Samples are passed larger first, so the range must order them itself.
    const PerformanceScale s = performance_colour_range({c.b, c.a}, PerformanceMetric::BoatSpeed);
    EXPECT_TRUE(s.has_range);
    EXPECT_EQ(s.low, c.low) << c.a;
    EXPECT_EQ(s.high, c.high) << c.b;
    EXPECT_EQ(s.middle, c.b);  // the 80th percentile, unrounded
  }
  // With no finite sample the range falls back to 0, 10, 20.
  EXPECT_EQ(performance_colour_range({}, PerformanceMetric::Vmc), (PerformanceScale{true, 0, 10, 20}));
  EXPECT_EQ(performance_colour_range({NAN, INFINITY}, PerformanceMetric::Vmc), (PerformanceScale{true, 0, 10, 20}));
  // Padding: 20 values 1..20 give p5 = 1.5, p95 = 19.5, pad 1.8, clipped to 1 and 20.
  std::vector<double> many;
  for (int i = 20; i >= 1; --i) many.push_back(i);
  const PerformanceScale s = performance_colour_range(many, PerformanceMetric::Sog);
  // The clipped low of 1 rounds out to 0 at the step of this wider spread.
  EXPECT_EQ(s.low, 0);
  EXPECT_EQ(s.high, 20);
  // The middle is the 80th percentile of the sorted samples, halfway between 16 and 17.
  EXPECT_EQ(s.middle, 16.5);
}

TEST(Performance, EqualSamplesCentreTheScaleOnTheirValue) {
  const PerformanceScale s = performance_colour_range({6.2, 6.2, 6.2}, PerformanceMetric::BoatSpeed);
  // Equal samples span one unit either side: 6.2 gives 5.2 to 7.2, with 6.2 in the middle.
  EXPECT_EQ(s, (PerformanceScale{true, 5.2, 6.2, 7.2}));
  // The value itself takes the base shade, anything above the top the dark one, anything below the
  // bottom the light one.
  EXPECT_EQ(performance_scale_colour(s, 6.2, GREEN_TRACK), GREEN_TRACK.base);
  EXPECT_EQ(performance_scale_colour(s, 9, GREEN_TRACK), GREEN_TRACK.dark);
  EXPECT_EQ(performance_scale_colour(s, 0, GREEN_TRACK), GREEN_TRACK.light);
  EXPECT_EQ(performance_legend_ticks(s), (std::vector<double>{5.5, 6, 6.5, 7}));
  // NaN samples next to equal values change nothing.
  EXPECT_EQ(performance_colour_range({NAN, 6.2, 6.2}, PerformanceMetric::BoatSpeed), s);
}

TEST(Performance, ColoursAlongTheScale) {
  const PerformanceScale s{true, 4, 6, 8};
  EXPECT_EQ(performance_scale_colour(s, 6, GREEN_TRACK), GREEN_TRACK.base);
  EXPECT_EQ(performance_scale_colour(s, 8, GREEN_TRACK), GREEN_TRACK.dark);
  EXPECT_EQ(performance_scale_colour(s, 99, GREEN_TRACK), GREEN_TRACK.dark);
  EXPECT_EQ(performance_scale_colour(s, 4, GREEN_TRACK), GREEN_TRACK.light);
  EXPECT_EQ(performance_scale_colour(s, -5, GREEN_TRACK), GREEN_TRACK.light);
  // Within each half the colour is a Lab blend by the fraction crossed: 7 is halfway from 6 to 8.
  EXPECT_EQ(performance_scale_colour(s, 7, GREEN_TRACK), blend_lab(GREEN_TRACK.base, GREEN_TRACK.dark, 0.5));
  EXPECT_EQ(performance_scale_colour(s, 5, GREEN_TRACK), blend_lab(GREEN_TRACK.light, GREEN_TRACK.base, 0.5));
  EXPECT_EQ(performance_scale_colour(s, NAN, GREEN_TRACK), MISSING_VALUE_GREY);
  // Zero-width segment: halfway.
  const PerformanceScale flat{true, 4, 8, 8};
  // With middle equal to high the upper half has no width, and the blend falls to 0.5.
  EXPECT_EQ(performance_scale_colour(flat, 8, GREEN_TRACK), blend_lab(GREEN_TRACK.base, GREEN_TRACK.dark, 0.5));
  // The track rounds to 0.1 with halves upward; the legend does not round.
  const PerformanceScale unit{true, 0, 1, 2};
  // 0.95 rounds up to 1.0, the middle, so it gets the base shade; 0.9499 rounds to 0.9 and does
  // not.
  EXPECT_EQ(performance_scale_colour_rounded(unit, 0.95, GREEN_TRACK), GREEN_TRACK.base);
  EXPECT_NE(performance_scale_colour(unit, 0.95, GREEN_TRACK), GREEN_TRACK.base);
  EXPECT_NE(performance_scale_colour_rounded(unit, 0.9499, GREEN_TRACK), GREEN_TRACK.base);
}

TEST(Performance, ShadesOfTheTrackColour) {
  const PerformanceColours c = GREEN_TRACK;
  EXPECT_EQ(c.base, hex(0x3CF518));
  auto sum = [](PackedColour x) { return colour_red(x) + colour_green(x) + colour_blue(x); };
  // Shades are compared by channel sum: light is brighter, dark darker, and dark keeps more green
  // than red.
  EXPECT_GT(sum(c.light), sum(c.base));
  EXPECT_LT(sum(c.dark), sum(c.base));
  EXPECT_GT(colour_green(c.dark), colour_red(c.dark));  // still green
  // White and black come out unchanged in all three shades.
  for (const std::uint32_t plain : {0xFFFFFFu, 0x000000u}) {
    const PerformanceColours p = performance_colour(hex(plain));
    EXPECT_EQ(p.light, hex(plain));
    EXPECT_EQ(p.base, hex(plain));
    EXPECT_EQ(p.dark, hex(plain));
  }
}

TEST(Performance, LabBlend) {
  for (const std::uint32_t c : {0x3CF518u, 0xFF6D3Fu, 0x4F9DFFu, 0x000000u, 0xFFFFFFu, 0x010203u}) {
    // Weight 0 returns the first colour and weight 1 the second, exactly.
    EXPECT_EQ(blend_lab(hex(c), hex(0x123456), 0), hex(c));
    EXPECT_EQ(blend_lab(hex(0x123456), hex(c), 1), hex(c));
  }
  // Greys blend to greys; halfway from black to white is L* 50, sRGB 119.
  EXPECT_EQ(blend_lab(hex(0x000000), hex(0xFFFFFF), 0.5), hex(0x777777));
  const PackedColour g = blend_lab(hex(0x202020), hex(0xC0C0C0), 0.3);
  // A grey blend stays grey: all three channels equal.
  EXPECT_EQ(colour_red(g), colour_green(g));
  EXPECT_EQ(colour_green(g), colour_blue(g));
}

TEST(Performance, LegendTicks) {
  // Range 3 to 8 with middle 5 ticks every 1 from 3 to 8.
  EXPECT_EQ(performance_legend_ticks({true, 3, 5, 8}), (std::vector<double>{3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(evenly_spaced_ticks(8, 3, 4), (std::vector<double>{8, 7, 6, 5, 4, 3}));
  EXPECT_EQ(evenly_spaced_ticks(0.1, 0.5, 4), (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.5}));
  // Ticks land on multiples of the step within the range, so 0.12–0.58 starts at 0.2.
  EXPECT_EQ(evenly_spaced_ticks(0.12, 0.58, 4), (std::vector<double>{0.2, 0.3, 0.4, 0.5}));
  EXPECT_EQ(evenly_spaced_ticks(2, 2, 4), (std::vector<double>{2}));
  // Non-finite bounds or a zero count give no ticks; equal bounds give one.
  EXPECT_TRUE(evenly_spaced_ticks(NAN, 2, 4).empty());
  EXPECT_TRUE(evenly_spaced_ticks(1, INFINITY, 4).empty());
  EXPECT_TRUE(evenly_spaced_ticks(1, 2, 0).empty());
  EXPECT_EQ(evenly_spaced_ticks(-7, 13, 4), (std::vector<double>{-5, 0, 5, 10}));
  // Values whose step numbers are past exact counting by 1 still end.
  const double huge = std::ldexp(1.0, 60);
  EXPECT_LE(evenly_spaced_ticks(huge, huge + 256, 4).size(), 10u);
}

TEST(Performance, PercentileOfSorted) {
  const std::vector<double> four{1, 2, 3, 4}, five{1, 2, 3, 4, 5};
  EXPECT_EQ(percentile_of_sorted(four, 0.5), 2.5);
  EXPECT_EQ(percentile_of_sorted(five, 0.5), 3);
  EXPECT_EQ(percentile_of_sorted(five, 0.2), 2);
  EXPECT_EQ(percentile_of_sorted(five, 0.8), 5);
  EXPECT_EQ(percentile_of_sorted(five, 0), 1);
  // p at 0 gives the first value, and p past 1 the last.
  EXPECT_EQ(percentile_of_sorted(five, 1.5), 5);
}

}  // namespace performance_test
}  // namespace
}  // namespace present
