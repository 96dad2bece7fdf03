/*
 * Checks the settings helpers that turn a clicked sampling mode into a new ValueSampling, fill the
 * damping field, read colour text and pick a swatch marker colour.
 */
#include "present/settings/settings_choices.h"

#include <gtest/gtest.h>

namespace present {
namespace {

TEST(SamplingAfterClick, OnlyAChangeAsksAndDampedStartsAtThreeSeconds) {
  EXPECT_EQ(sampling_after_click(ValueSampling::last(), SamplingMode::Damped), ValueSampling::damped(3.0));
  EXPECT_EQ(sampling_after_click(ValueSampling::damped(7.5), SamplingMode::Damped), std::nullopt);
  EXPECT_EQ(sampling_after_click(ValueSampling::damped(7.5), SamplingMode::Interpolated),
            ValueSampling::interpolated());
  EXPECT_EQ(sampling_after_click(ValueSampling::interpolated(), SamplingMode::Last), ValueSampling::last());
}

TEST(DampingFieldValue, CurrentWindowOrTheDefault) {
  EXPECT_EQ(damping_field_value(ValueSampling::damped(7.5)), 7.5);
  EXPECT_EQ(damping_field_value(ValueSampling::interpolated()), 3.0);
}

// Every leading # is skipped and each two-digit pair is read on its own. An unreadable or missing
// pair gives 0 for that channel, and empty text gives black.
TEST(ParseColourText, PairsThatDoNotReadAreZero) {
  EXPECT_EQ(parse_colour_text("#f2f518"), pack_rgb(0xF2, 0xF5, 0x18));
  EXPECT_EQ(parse_colour_text("##FFA900"), pack_rgb(0xFF, 0xA9, 0x00));
  EXPECT_EQ(parse_colour_text("#zz1234"), pack_rgb(0, 0x12, 0x34));
  EXPECT_EQ(parse_colour_text("#ff"), pack_rgb(0xFF, 0, 0));
  EXPECT_EQ(parse_colour_text(""), pack_rgb(0, 0, 0));
}

TEST(SwatchMarkerColour, DarkOnLightColoursLightOnDark) {
  EXPECT_EQ(swatch_marker_colour(pack_rgb(0xF2, 0xF5, 0x18)), (Rgba8{0, 0, 0, 190}));
  EXPECT_EQ(swatch_marker_colour(pack_rgb(0xFF, 0x00, 0x00)), (Rgba8{255, 255, 255, 210}));
}

}  // namespace
}  // namespace present
