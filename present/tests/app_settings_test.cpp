/*
 * Checks that damped sampling windows are clamped into range and that settings start with an
 * automatic overlay scale, interpolated sampling and empty colour slots.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "present/app_settings.h"

namespace present {
namespace {

// Zero, negative, infinite and NaN windows fall back to 3 seconds. Finite windows are held between
// 0.1 and 3600, so 1e-9 becomes 0.1 and 3600.5 becomes 3600.
TEST(ValueSamplingSanitized, DampedWindowsAreBroughtIntoRange) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double secs;
    double expected;
  } cases[] = {{0.0, 3.0},  {-1.0, 3.0},       {-inf, 3.0},   {inf, 3.0},       {std::nan(""), 3.0},
               {1e-9, 0.1}, {0.1, 0.1},        {2.5, 2.5},    {3600.0, 3600.0}, {3600.5, 3600.0}};
  for (const auto& c : cases) {
    EXPECT_EQ(ValueSampling::damped(c.secs).sanitized(), ValueSampling::damped(c.expected)) << c.secs;
  }
  EXPECT_EQ(ValueSampling::last().sanitized(), ValueSampling::last());
  EXPECT_EQ(ValueSampling::interpolated().sanitized(), ValueSampling::interpolated());
}

TEST(AppSettingsDefaults, AutoInterpolatedAndEmptySlots) {
  const AppSettings s;
  EXPECT_TRUE(s.overlay_scale.is_auto());
  EXPECT_FALSE(s.overlay_scale.fixed_factor());
  EXPECT_EQ(s.value_sampling, ValueSampling::interpolated());
  for (const auto& slot : s.boat_colors.slots) EXPECT_FALSE(slot);
  // Equality compares the fixed factor and the damping window, not just which variant is held.
  EXPECT_NE(OverlayScale::fixed(1.0f), OverlayScale::fixed(2.0f));
  EXPECT_NE(ValueSampling::damped(1.0), ValueSampling::damped(2.0));
}

}  // namespace
}  // namespace present
