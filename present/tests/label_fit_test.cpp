#include "present/label_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace present {
namespace {

// Every byte is `per_point` wide per point of size; counts its layouts.
class FakeMeasurer : public TextMeasurer {
 public:
  explicit FakeMeasurer(float per_point) : per_point_(per_point) {}
  float text_width(std::string_view text, float size) const override {
    ++layouts;
    return static_cast<float>(text.size()) * size * per_point_;
  }
  mutable int layouts = 0;

 private:
  float per_point_;
};

TEST(FitTextGalley, FitsAtTheNormalSizeWithOneLayout) {
  FakeMeasurer m(0.5f);
  EXPECT_EQ(fit_text_galley(m, "abcd", 20, 40, 10), 20);  // 4 * 20 * 0.5 = 40
  EXPECT_EQ(m.layouts, 1);
}

TEST(FitTextGalley, TwiceTooWideHalvesInOneStep) {
  FakeMeasurer m(1.0f);
  EXPECT_EQ(fit_text_galley(m, "abcd", 20, 40, 10), 10);  // 80 wide at 20
  EXPECT_EQ(m.layouts, 2);
}

TEST(FitTextGalley, FarTooWideStopsAtTheFloor) {
  FakeMeasurer m(10.0f);
  EXPECT_EQ(fit_text_galley(m, "abcdefgh", 20, 40, 10), 10);
  EXPECT_LE(m.layouts, 6);
  FakeMeasurer n(10.0f);
  EXPECT_EQ(fit_text_galley(n, "abcdefgh", 20, 40, 30), 20);  // a minimum above the size is ignored
  EXPECT_EQ(n.layouts, 1);
}

TEST(FitTextGalley, AtMostSixLayouts) {
  // Widths that shrink only a little with size force the 0.25 steps.
  class Stubborn : public TextMeasurer {
   public:
    float text_width(std::string_view, float) const override {
      ++layouts;
      return 50.1f;  // always just too wide
    }
    mutable int layouts = 0;
  } m;
  EXPECT_EQ(fit_text_galley(m, "x", 20, 50, 1), 1);
  EXPECT_EQ(m.layouts, 6);
}

TEST(FitTextGalley, NoLayoutWithoutTextOrWidth) {
  for (float width : {0.0f, -5.0f, INFINITY, NAN}) {
    FakeMeasurer m(1.0f);
    EXPECT_EQ(fit_text_galley(m, "abc", 20, width, 10), 20);
    EXPECT_EQ(m.layouts, 0);
  }
  FakeMeasurer m(1.0f);
  EXPECT_EQ(fit_text_galley(m, "", 20, 5, 10), 20);
  EXPECT_EQ(m.layouts, 0);
}

TEST(ChannelNameOrder, CaseInsensitiveThenExact) {
  std::vector<std::string> names{"sog", "BoatSpeed", "Sog", "awa", "SOG", "\u00c9cart", "ecart", "Zed"};
  std::sort(names.begin(), names.end(), channel_name_order);
  // "écart" lower-cases to a two-byte letter, after every ASCII letter.
  EXPECT_EQ(names, (std::vector<std::string>{"awa", "BoatSpeed", "ecart", "SOG", "Sog", "sog", "Zed", "\u00c9cart"}));
  EXPECT_TRUE(channel_name_order("ab", "abc"));
  EXPECT_FALSE(channel_name_order("abc", "abc"));
  // Full Unicode lower-casing: Greek capitals fold onto their small letters.
  EXPECT_TRUE(channel_name_order("\u0391\u0392", "\u03b1\u03b3"));
  EXPECT_TRUE(channel_name_order("\u0391", "\u03b1"));  // equal folded, capital first by bytes
}

}  // namespace
}  // namespace present
