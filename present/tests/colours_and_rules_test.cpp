/*
 * Checks the colour helpers, the leg and zoom rules, metric channel resolution and label trimming,
 * each as a function of its inputs alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "present/boat_colours.h"
#include "present/leg_and_zoom.h"
#include "present/metric.h"

namespace present {
namespace {

// Surrounding white space, a doubled hash and hex digits in either case are accepted. A wrong
// length, a non-hex digit, an inner space or a sign is rejected.
TEST(BoatColours, ParseHexColour) {
  EXPECT_EQ(parse_hex_colour(" \t##ff6d3f "), pack_rgb(0xFF, 0x6D, 0x3F));
  EXPECT_EQ(parse_hex_colour("ff6d3f"), pack_rgb(0xFF, 0x6D, 0x3F));
  EXPECT_EQ(parse_hex_colour("#A0b1C2"), pack_rgb(0xA0, 0xB1, 0xC2));
  for (const char* bad : {"#ff6d3", "#ff6d3f0", "#gg6d3f", "", "#", "#ff 6d3f", "#+f6d3f"}) {
    EXPECT_FALSE(parse_hex_colour(bad)) << bad;
  }
  EXPECT_FALSE(parse_optional_colour(std::nullopt));
  EXPECT_EQ(parse_optional_colour(std::string("#000001")), pack_rgb(0, 0, 1));
  EXPECT_EQ(red_of(pack_rgb(1, 2, 3)), 1);
  EXPECT_EQ(pack_rgb(1, 2, 3), 0x030201u);  // red in the lowest byte
}

// Slot text that does not parse falls back to the built-in colour for that index, and indices wrap
// modulo 8, so slot 1 serves index 9.
TEST(BoatColours, PaletteSlotsAndDefaults) {
  BoatPalette palette;
  palette.slots[0] = "not a colour";
  EXPECT_EQ(palette.colour(0), pack_rgb(0xF2, 0xF5, 0x18));  // invalid text: built-in colour
  EXPECT_EQ(palette.colour(9), pack_rgb(0x3C, 0xF5, 0x18));
  palette.set_slot(1, pack_rgb(255, 109, 63));
  EXPECT_EQ(palette.slots[1], "#ff6d3f");
  EXPECT_EQ(palette.colour(9), pack_rgb(255, 109, 63));  // 9 modulo 8 is 1
  EXPECT_EQ(palette.colour(5), pack_rgb(0xE8, 0x54, 0xC8));
  BoatPalette before = palette;
  palette.set_slot(3, pack_rgb(1, 2, 3));
  EXPECT_EQ(palette, before);
  palette.set_slot(1, std::nullopt);
  EXPECT_FALSE(palette.slots[1]);
  // A boat's own valid colour wins over the palette.
  EXPECT_EQ(boat_display_colour(std::string("#010203"), 1, before), pack_rgb(1, 2, 3));
  // An unparseable own colour falls through to the palette slot.
  EXPECT_EQ(boat_display_colour(std::string("#01020"), 1, before), pack_rgb(255, 109, 63));
  EXPECT_EQ(boat_display_colour(std::nullopt, 2, before), pack_rgb(0xFF, 0, 0));
}

// A whole positive leg value is taken as it is. Zero, a fractional value, a value too large for a
// leg number, or a missing value falls back to the start window, which gives leg 1 from 300 s
// before to 60 s after the gun and none outside it.
TEST(LegNumber, LegChannelElseTheStartWindow) {
  const double gun = 10000;
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double t;
    std::optional<double> leg;
    std::optional<std::uint64_t> want;
  };
  const Case cases[] = {
      {gun + 5000, 2.0, 2},         {gun, 2.5, 1},          {gun + 5000, 2.5, std::nullopt},
      {gun, 0.0, 1},                {gun + 5000, 0.0, std::nullopt},
      {gun - 300, std::nullopt, 1}, {gun + 60, std::nullopt, 1}, {gun + 61, std::nullopt, std::nullopt},
      {gun - 301, NaN, std::nullopt}, {gun, 1e300, 1},  // too large to be a leg number
  };
  for (const Case& c : cases) EXPECT_EQ(leg_number_at(c.t, gun, c.leg), c.want) << c.t;
}

// Values that are zero, negative, NaN or infinite become 1; all others clamp to the range 1/64
// through 64.
TEST(MediaZoom, ClampedToASixtyFourthAndSixtyFour) {
  const std::pair<double, double> cases[] = {{0.001, 0.015625}, {100, 64}, {-2, 1}, {0, 1}, {NAN, 1}, {INFINITY, 1},
                                             {2.5, 2.5}};
  for (auto [in, out] : cases) EXPECT_EQ(clamp_media_zoom(in), out) << in;
}

// An exact-case match to any of the metric's names wins over a folded match, so BoatSpeed beats
// bsp. Failing that, the names are folded in metric order and the stored spelling, Bsp, is
// returned.
TEST(ResolveMetricChannel, ExactPassBeforeFoldedPass) {
  Metric m{{"BSP", "BoatSpeed"}, "Speed", 1, "kn"};
  EXPECT_EQ(resolve_metric_channel(m, {"bsp", "BoatSpeed"}), "BoatSpeed");
  EXPECT_EQ(resolve_metric_channel(m, {"boatspeed", "Bsp"}), "Bsp");
  EXPECT_FALSE(resolve_metric_channel(m, {"SOG"}));
  EXPECT_FALSE(resolve_metric_channel(m, {}));
  EXPECT_FALSE(resolve_metric_channel(Metric{}, {"SOG"}));
}

TEST(MetricSetChannels, DistinctInOrderOfFirstUse) {
  EXPECT_EQ(MetricSet::default_pane().distinct_channels(),
            (std::vector<std::string>{"SOG", "Heading", "TWD", "TWS", "BoatSpeed", "VMG", "TargetBoatSpeed", "TWA",
                                      "Heel"}));
}

// A label that trims to ? or to nothing gives the key, and the no-break space counts as white
// space.
TEST(DisplayLabel, TrimmedLabelOrKey) {
  EXPECT_EQ(display_label_or_key("k", std::string("  ?  ")), "k");
  EXPECT_EQ(display_label_or_key("k", std::string(" Orca ")), "Orca");
  EXPECT_EQ(display_label_or_key("k", std::string("\u00a0")), "k");  // Unicode white space
  EXPECT_EQ(display_label_or_key("k", std::nullopt), "k");
}

}  // namespace
}  // namespace present
