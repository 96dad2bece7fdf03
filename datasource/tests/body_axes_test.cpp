/*
 * Checks BodyAxes: the fixed order of its 24 right-handed candidates, parsing from text with a
 * round trip through to_spec, and apply, which builds a body vector from signed sensor components.
 */
#include "datasource/geometry/body_axes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace datasource {
namespace {

// The list runs through six leading signed axes with four candidates each, so index 16 is
// "+Z+X+Y", the same index the environment text uses elsewhere.
TEST(BodyAxes, TheTwentyFourCandidatesInIndexOrder) {
  const std::vector<std::string> expected = {
      "+X+Y+Z", "+X-Y-Z", "-X+Y-Z", "-X-Y+Z", "+X+Z-Y", "+X-Z+Y", "-X+Z+Y", "-X-Z-Y",
      "+Y+X-Z", "+Y-X+Z", "-Y+X+Z", "-Y-X-Z", "+Y+Z+X", "+Y-Z-X", "-Y+Z-X", "-Y-Z+X",
      "+Z+X+Y", "+Z-X-Y", "-Z+X-Y", "-Z-X+Y", "+Z+Y-X", "+Z-Y+X", "-Z+Y+X", "-Z-Y-X",
  };
  const auto all = all_body_axes();
  ASSERT_EQ(all.size(), kBodyAxesCount);
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].to_spec(), expected[i]) << "index " << i;
    // Every candidate reads back from its own text.
    EXPECT_EQ(BodyAxes::parse(expected[i]), all[i]) << expected[i];
  }
}

// parse ignores case and surrounding whitespace and allows a missing "+". It rejects left-handed
// sets, repeated letters, extra text, inner spaces and unknown letters.
TEST(BodyAxes, ParseTexts) {
  struct Case {
    std::string text;
    std::optional<std::string> printed;
  };
  const std::vector<Case> cases = {
      {"zxy", "+Z+X+Y"},
      {"+z+x+y", "+Z+X+Y"},
      {"+Z+X+Y", "+Z+X+Y"},
      {" \t-X-Z-Y\n", "-X-Z-Y"},
      {"y-xZ", "+Y-X+Z"},
      {"+X+Y-Z", std::nullopt},   // left-handed
      {"-X-Y-Z", std::nullopt},   // left-handed
      {"+X+X+Z", std::nullopt},   // a repeated letter
      {"+X+Y+Z+", std::nullopt},  // text after the third letter
      {"+X+Y+Zx", std::nullopt},
      {"+X+Y", std::nullopt},
      {"", std::nullopt},
      {"++X+Y+Z", std::nullopt},
      {"+X +Y +Z", std::nullopt},
      {"+A+Y+Z", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto axes = BodyAxes::parse(c.text);
    ASSERT_EQ(axes.has_value(), c.printed.has_value());
    if (axes) {
      EXPECT_EQ(axes->to_spec(), *c.printed);
    }
  }
}

// Each letter names the sensor axis for that body axis. With "+Z+X+Y" and sensor (1, 2, 3), body x
// takes z = 3, y takes x = 1 and z takes y = 2. A default BodyAxes is the identity.
TEST(BodyAxes, ApplyTakesEachBodyComponentFromItsSignedSensorAxis) {
  const Vec3f sensor{1, 2, 3};
  EXPECT_EQ(BodyAxes{}.apply(sensor), (Vec3{1, 2, 3}));
  EXPECT_EQ(BodyAxes::parse("+Z+X+Y")->apply(sensor), (Vec3{3, 1, 2}));
  EXPECT_EQ(BodyAxes::parse("-X-Z-Y")->apply(sensor), (Vec3{-1, -3, -2}));
  EXPECT_EQ(BodyAxes::parse("+Y-X+Z")->apply(sensor), (Vec3{2, -1, 3}));
}

}  // namespace
}  // namespace datasource
