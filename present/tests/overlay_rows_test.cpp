/*
 * Tests build_overlay_rows, which turns each requested boat key, in request order, into an
 * OverlayRow holding a name, a colour and one (label, text) cell per metric at a given time. It
 * also tests format_metric_for_boat. The test boats have times 100–103 with values 6–9. A row's
 * colour comes from the palette slot at its position in the request, else from the boat's own
 * valid colour, else from DEFAULT_BOAT_COLOURS. Last sampling keeps a row hint per channel in the
 * boat's cache.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "present/overlay/overlay_rows.h"
#include "present/tests/model_support.h"

namespace present {
namespace {
namespace overlay_rows_test {

using testing_support::model_of;
using testing_support::TestBoat;

const std::string kDash = "\u2014";

// Keeps only the value texts, in metric order.
std::vector<std::string> texts(const OverlayRow& row) {
  std::vector<std::string> out;
  for (const auto& [label, text] : row.cells) out.push_back(text);
  return out;
}

// Values 6, 7, 8 and 9 at times 100, 101, 102 and 103.
TestBoat speed_boat(std::string key, std::string channel = "BoatSpeed") {
  return {key, key + " name", std::nullopt, std::nullopt, {100, 101, 102, 103}, {{channel, {6, 7, 8, 9}}}, {}, {}};
}

TEST(OverlayRows, UnknownKeyGetsItsKeyAsNameAndNoValues) {
  AnalysisModel model = model_of({speed_boat("A")});
  const std::vector<Metric> metrics{Metric::for_channel("BoatSpeed"), Metric::for_channel("TWS")};
  BoatPalette palette;
  // An unknown key uses its key as name and display name, gets a dash for every metric, and takes
  // the colour for position 0.
  std::vector<OverlayRow> rows = build_overlay_rows(model, {"nobody"}, metrics, 101, ValueSampling{}, palette);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (OverlayRow{"nobody", "nobody", {{"BoatSpeed", kDash}, {"TWS", kDash}}, DEFAULT_BOAT_COLOURS[0]}));
  palette.slots[0] = "#102030";
  rows = build_overlay_rows(model, {"nobody"}, metrics, 101, ValueSampling{}, palette);
  EXPECT_EQ(rows[0].colour, pack_rgb(0x10, 0x20, 0x30));
}

TEST(OverlayRows, ColoursFollowThePositionInTheRequest) {
  std::vector<TestBoat> boats;
  for (const char* key : {"b0", "b1", "b2", "b3", "b4"}) boats.push_back(speed_boat(key));
  boats[0].color = "#ff0000";
  boats[1].color = "#zzzzzz";  // not a colour: falls back like a boat without one
  AnalysisModel model = model_of(boats);
  BoatPalette palette;
  palette.slots = {"#010203", "#040506", std::nullopt};
  const std::vector<OverlayRow> rows =
      build_overlay_rows(model, {"b4", "b1", "b2", "b3", "b0"}, {Metric::for_channel("SOG")}, 0, ValueSampling{}, palette);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].colour, pack_rgb(1, 2, 3));  // the fifth boat of the document, first in the request
  EXPECT_EQ(rows[1].colour, pack_rgb(4, 5, 6));
  // Slot 2 is empty and b2 has no colour, so position 2 takes the default.
  EXPECT_EQ(rows[2].colour, DEFAULT_BOAT_COLOURS[2]);
  EXPECT_EQ(rows[3].colour, DEFAULT_BOAT_COLOURS[3]);
  // Position 4 is past the three slots, so b0's own red is used.
  EXPECT_EQ(rows[4].colour, pack_rgb(255, 0, 0));
  EXPECT_EQ(rows[0].name, "b4 name");

  std::vector<std::string> keys;
  for (int k = 0; k < 10; ++k) keys.push_back("x" + std::to_string(k));
  // Unknown keys with no metrics get no cells, and the default colours repeat every eight
  // positions.
  const std::vector<OverlayRow> many = build_overlay_rows(model, keys, {}, 0, ValueSampling{}, BoatPalette{});
  for (int k = 0; k < 2; ++k) EXPECT_EQ(many[k].colour, many[k + 8].colour);
  EXPECT_EQ(many[8].colour, DEFAULT_BOAT_COLOURS[0]);
  EXPECT_TRUE(many[3].cells.empty());
}

TEST(OverlayRows, UnmatchedOrUnloadedMetricIsMissingForThatBoatOnly) {
  TestBoat b = speed_boat("B", "SOG");
  b.offered_only = {"VMG"};  // offered, but its column is not in memory
  AnalysisModel model = model_of({speed_boat("A"), b});
  const std::vector<Metric> metrics{Metric::for_channel("BoatSpeed"), Metric::for_channel("VMG")};
  // At 101, boat A reads 7 and shows "7.0". B has SOG, not BoatSpeed, and VMG has no column, so
  // both show a dash, but the cell keeps the metric's label.
  const std::vector<OverlayRow> rows = build_overlay_rows(model, {"A", "B"}, metrics, 101, ValueSampling{}, {});
  EXPECT_EQ(texts(rows[0]), (std::vector<std::string>{"7.0", kDash}));
  EXPECT_EQ(texts(rows[1]), (std::vector<std::string>{kDash, kDash}));
  EXPECT_EQ(rows[1].cells[0].first, "BoatSpeed");
}

TEST(OverlayRows, EachSamplingMode) {
  AnalysisModel model = model_of({speed_boat("A", "boatspeed")});  // the boat spells it in lower case
  const std::vector<Metric> metrics{Metric::for_channel("BoatSpeed")};
  auto text_at = [&](double t, const ValueSampling& sampling) {
    return build_overlay_rows(model, {"A"}, metrics, t, sampling, {})[0].cells[0].second;
  };
  // Halfway between 7 and 8 gives 7.5. A time before the first row gives a dash.
  EXPECT_EQ(text_at(101.5, ValueSampling{ValueSampling::Interpolated{}}), "7.5");
  EXPECT_EQ(text_at(99, ValueSampling{ValueSampling::Interpolated{}}), kDash);
  EXPECT_EQ(text_at(102, ValueSampling{ValueSampling::Damped{1.0}}), "7.5");  // 7 and 8 within the second
  EXPECT_EQ(text_at(103, ValueSampling{ValueSampling::Damped{10.0}}), "7.5");   // all four rows
  EXPECT_TRUE(model.boat_caches[0].empty());                                     // only Last keeps hints

  // Last takes the last row at or before t: 102.9 gives row 2 (value 8) and keeps 2 as the hint,
  // and 1000 gives row 3.
  EXPECT_EQ(text_at(102.9, ValueSampling{ValueSampling::Last{}}), "8.0");
  ASSERT_EQ(model.boat_caches[0].count("boatspeed"), 1u);  // the hint is kept under the boat's spelling
  EXPECT_EQ(model.boat_caches[0].at("boatspeed"), 2u);
  EXPECT_EQ(text_at(1000, ValueSampling{ValueSampling::Last{}}), "9.0");
  EXPECT_EQ(model.boat_caches[0].at("boatspeed"), 3u);
  EXPECT_EQ(text_at(100.5, ValueSampling{ValueSampling::Last{}}), "6.0");  // a seek back searches again
  EXPECT_EQ(text_at(50, ValueSampling{ValueSampling::Last{}}), kDash);
}

TEST(OverlayRows, FormattedByTheMetricsOwnChannelAndTheBoatLength) {
  TestBoat b = speed_boat("A");
  b.length = 10.0;
  b.derived = {{"BelowLineCalc", {25, 25, 25, 25}}};
  b.stored.push_back({"heading", {370, 370, 370, 370}});
  AnalysisModel model = model_of({b});
  // Formatted as "TWD" (a direction) although the boat's value comes from "heading".
  Metric wind{{"TWD", "Heading"}, "Wind", 0, "°"};
  const std::vector<Metric> metrics{wind, Metric::for_channel("BelowLineCalc")};
  const std::vector<OverlayRow> rows = build_overlay_rows(model, {"A", "Z"}, metrics, 101, ValueSampling{}, {});
  EXPECT_EQ(rows[0].cells[0], std::make_pair(std::string("Wind"), std::string("10")));
  // BelowLineCalc divides by the boat length: 25 / 10 gives "2.5 BL". Z is unknown and gets a
  // dash.
  EXPECT_EQ(rows[0].cells[1].second, "2.5 BL");
  EXPECT_EQ(rows[1].cells[1].second, kDash);
}

TEST(FormatMetricForBoat, UsesTheSeriesFormatAndTheLength) {
  ChartSeries series;
  series.format_name = "BelowLineCalc";
  series.decimals = 2;
  // Two decimals. Without a length the raw value is shown without "BL", and without a value the
  // result is a dash.
  EXPECT_EQ(format_metric_for_boat(series, 25.0, 10.0), "2.50 BL");
  EXPECT_EQ(format_metric_for_boat(series, 25.0, std::nullopt), "25.00");
  EXPECT_EQ(format_metric_for_boat(series, std::nullopt, 10.0), kDash);
}

}  // namespace overlay_rows_test
}  // namespace
}  // namespace present
