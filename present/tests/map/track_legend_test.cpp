// The track colour legend: bar rows, tick labels, end words by leg, the reference direction
// and the width wedge.

#include <gtest/gtest.h>

#include <algorithm>

#include "present/map/track_legend.h"
#include "present/tests/recording_painter.h"

namespace present {
namespace {
namespace track_legend_test {

using testing_support::PaintedRect;
using testing_support::PaintedText;

// Forwards fonts, widths, rects and texts to a RecordingPainter, but keeps each convex polygon
// here as its own point list, so wedge shapes are read from polygons and not from the inner
// recorder.
class LegendRecorder : public LegendPainter {
 public:
  testing_support::RecordingPainter inner{FontFamily::Proportional, 0.5f};
  std::vector<std::vector<ScreenPoint>> polygons;

  FontFamily overlay_family() override { return inner.overlay_family(); }
  float text_width(std::string_view text, const OverlayFont& font) const override { return inner.text_width(text, font); }
  void fill_rect(float x0, float y0, float x1, float y1, std::uint8_t r, PaintColour c) override {
    inner.fill_rect(x0, y0, x1, y1, r, c);
  }
  void text(float x, float y, TextAnchor a, std::string_view t, const OverlayFont& f, PaintColour c) override {
    inner.text(x, y, a, t, f, c);
  }
  void fill_convex(std::span<const ScreenPoint> points, PaintColour) override {
    polygons.emplace_back(points.begin(), points.end());
  }

  // Texts come back in the order they were painted, so the tests compare the whole sequence, order
  // included.
  std::vector<std::string> words() const {
    std::vector<std::string> out;
    for (const PaintedText& t : inner.texts()) out.push_back(t.text);
    return out;
  }
  // The one-point-wide bar columns.
  std::vector<PaintedRect> columns() const {
    std::vector<PaintedRect> out;
    // The width is compared exactly, so the backdrop and any rect of another width are left out.
    for (const PaintedRect& r : inner.rects())
      if (r.x1 - r.x0 == 1.0f) out.push_back(r);
    return out;
  }
};

// The expected values below measure the legend from this body's right and bottom edges, as 800 - 8
// and 600 - 8.
const MapRect kBody{0, 0, 800, 600};

// One boat "a" with a default entry; the cases below show that split_by_tack true with leg 0 gives
// the words Header and Lift, and false with leg 255 gives Port and Stbd.
TrackColouring tactical(double shift_scale, std::optional<double> reference, bool lifts) {
  TrackColouring c;
  c.mode = MapMode::Tactical;
  c.shift_scale = shift_scale;
  c.reference_twd = reference;
  c.split_by_tack = lifts;
  c.boats = {{"a", pack_rgb(255, 0, 0)}};
  c.entries["a"] = BoatTrackColours{};
  return c;
}

TEST(TrackLegend, WordsByColourModeAndLeg) {
  struct Case {
    MapColorMode mode;
    std::uint8_t leg;
    const char* left;
    const char* right;
  };
  // Legs 0 and 1 swap Header and Lift; leg 2 and leg 255 both give Bad and Good.
  for (const Case& k : {Case{MapColorMode::Lifts, 0, "Header", "Lift"}, Case{MapColorMode::Lifts, 1, "Lift", "Header"},
                        Case{MapColorMode::Lifts, 2, "Bad", "Good"}, Case{MapColorMode::Lifts, 255, "Bad", "Good"},
                        Case{MapColorMode::PortStbd, 0, "Port", "Stbd"}}) {
    const auto [l, r] = legend_end_words(k.mode, k.leg);
    EXPECT_EQ(l, k.left);
    EXPECT_EQ(r, k.right);
  }
}

TEST(TrackLegend, WindShiftTicksBarAndReference) {
  LegendRecorder p;
  // Shift scale 12 gives the ticks -12, 0 and +12, and the reference 359.6 is shown rounded as
  // 360°.
  draw_track_colour_legend(p, kBody, tactical(12, 359.6, true), 0);
  const auto w = p.words();
  EXPECT_EQ(w, (std::vector<std::string>{"-12", "0", "+12", "Header", "Lift", "360°"}));
  const auto cols = p.columns();
  // 154 columns end 8 points in from the right edge, so the first starts at 800 - 8 - 154 = 638.
  ASSERT_EQ(cols.size(), 154u);
  EXPECT_EQ(cols.front().x0, 800 - 8 - 154);
  EXPECT_EQ(cols.back().x1, 800 - 8);
  // Each column takes the colour at the middle of its span: for j = 76 the shift is -12 + 24 *
  // 76.5 / 154 ≈ -0.08.
  for (int j : {0, 76, 153}) {
    const PackedColour want = wind_shift_colour(-12 + 24 * ((j + 0.5) / 154));
    EXPECT_EQ(cols[j].colour, (PaintColour{colour_red(want), colour_green(want), colour_blue(want), 255})) << j;
  }
  // Box: 12 + 14 + 14 high, bottom 8 above the body's bottom, backdrop 5 larger.
  const PaintedRect backdrop = p.inner.rects().front();
  // The box's bottom is 592, so the backdrop runs from 600 - 8 - 40 - 5 = 547 to 597.
  EXPECT_EQ(backdrop.y1, 600 - 8 + 5);
  EXPECT_EQ(backdrop.y0, 600 - 8 - 40 - 5);
  EXPECT_EQ(backdrop.colour, (PaintColour{0, 0, 0, 160}));
}

TEST(TrackLegend, NoReferenceShowsADash) {
  LegendRecorder p;
  draw_track_colour_legend(p, kBody, tactical(3, std::nullopt, false), 255);
  // With no reference direction an em dash takes the slot where the degrees would be.
  EXPECT_EQ(p.words(), (std::vector<std::string>{"-3", "0", "+3", "Port", "Stbd", "—"}));
}

TEST(TrackLegend, PerformanceRowsByBoatCount) {
  // Up to three boats get one row each, 14 high; five boats share the same 42 points as rows of
  // 8.4; fifteen boats fall back to a single row.
  for (const auto& [boats, rows, height] : {std::tuple{3, 3, 14.0f}, std::tuple{5, 5, 8.4f}, std::tuple{15, 1, 14.0f},
                                          std::tuple{1, 1, 14.0f}}) {
    TrackColouring c;
    c.mode = MapMode::Perf;
    c.performance = PerformanceScale{};  // percent kind
    c.metric_label = "VMG %";
    for (int k = 0; k < boats; ++k) {
      const std::string key = "b" + std::to_string(k);
      c.boats.emplace_back(key, pack_rgb(0, 200, 0));
      BoatTrackColours e;
      e.colour_scale = performance_colour(pack_rgb(0, 200, 0));
      c.entries[key] = e;
    }
    LegendRecorder p;
    draw_track_colour_legend(p, kBody, c, 255);
    const auto cols = p.columns();
    ASSERT_EQ(cols.size(), 154u * rows) << boats;
    EXPECT_NEAR(cols.front().y1 - cols.front().y0, height, 1e-4) << boats;
    const auto w = p.words();
    // The first four words are the percent ticks and the last is the metric label.
    EXPECT_EQ(std::vector<std::string>(w.begin(), w.begin() + 4), (std::vector<std::string>{"80", "90", "100", "110"}));
    EXPECT_EQ(w.back(), "VMG %");
  }
}

TEST(TrackLegend, AWidthRangeOfZeroLengthGivesAWedgeOfConstantHeight) {
  TrackColouring c = tactical(5, 200, true);
  // A range from 10 to 10 has no length, so both edges of the wedge come out the same height.
  c.width_range = TrackColourRange{10, 10, 4};
  c.width_label = "TWS";
  LegendRecorder p;
  draw_track_colour_legend(p, kBody, c, 0);
  ASSERT_EQ(p.polygons.size(), 1u);
  const auto& q = p.polygons[0];
  // Points 0 and 3 span 8.5 in y, and so do points 1 and 2.
  EXPECT_FLOAT_EQ(q[3].y - q[0].y, 8.5f);
  EXPECT_FLOAT_EQ(q[2].y - q[1].y, 8.5f);
  const auto w = p.words();
  EXPECT_EQ(w[w.size() - 3], "10");
  EXPECT_EQ(w.back(), "TWS");
  // The box grows by the width legend's 35 points.
  EXPECT_EQ(p.inner.rects().front().y0, 600 - 8 - 75 - 5);
}

TEST(TrackLegend, NothingWithoutBoats) {
  TrackColouring c = tactical(5, 200, true);
  // The entry for "a" stays; clearing the boat list alone is enough for the painter to receive no
  // operation.
  c.boats.clear();
  LegendRecorder p;
  draw_track_colour_legend(p, kBody, c, 0);
  EXPECT_TRUE(p.inner.ops.empty());
}

}  // namespace track_legend_test
}  // namespace
}  // namespace present
