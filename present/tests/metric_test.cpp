/*
 * Tests Metric and MetricSet: building a metric from a channel name with a preset label, unit and
 * decimals, the default sets for the pane and the chart, relabelling, and metric_format_spec,
 * which picks a formatting class for a channel name. Presets are matched without regard to case,
 * while the metric keeps the channel name exactly as given.
 */
#include "present/metric.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "present/metric_format.h"

namespace present {
namespace {

// at(0) throws std::out_of_range for a metric with no channels, which fails the test instead of
// reading past the end.
std::vector<std::string> first_channels(const std::vector<Metric>& metrics) {
  std::vector<std::string> out;
  for (const Metric& m : metrics) out.push_back(m.channels.at(0));
  return out;
}

struct ForChannelCase {
  std::string name;
  std::string label;
  std::string unit;
  int decimals;
};

// A name that is not a preset keeps its own name as label, with an empty unit and 1 decimal. "lat"
// is the exception: its 6 decimals come from the formatting table.
TEST(MetricForChannel, PresetsFoldCaseAndOthersKeepTheirName) {
  const std::vector<ForChannelCase> cases = {
      {"sog", "SOG", "kn", 1},
      {"HEADING", "Heading", "\u00b0", 0},
      {"twd", "TWD", "\u00b0", 0},
      {"TWA", "TWA", "\u00b0", 1},
      {"depth", "Depth", "m", 1},
      {"TargetBoatSpeed", "TargetBoatSpeed", "kn", 1},
      // 16 bytes: never a preset, even with the canonical name inside.
      {"TargetBoatSpeed ", "TargetBoatSpeed ", "", 1},
      {"MyChannel", "MyChannel", "", 1},
      // Not a preset, but the formatting table gives its decimals.
      {"lat", "lat", "", 6},
      {"Rank", "Rank", "", 0},
      {"", "", "", 1},
  };
  for (const ForChannelCase& c : cases) {
    SCOPED_TRACE(c.name);
    Metric m = Metric::for_channel(c.name);
    EXPECT_EQ(m.channels, std::vector<std::string>{c.name});  // the name as given, not the canonical one
    EXPECT_EQ(m.label, c.label);
    EXPECT_EQ(m.unit, c.unit);
    EXPECT_EQ(m.decimals, c.decimals);
  }
}

// The pane set switches metrics at the gun. The equality with for_channel("Heading") shows the
// defaults take the preset fields.
TEST(MetricSetDefaults, PaneSetShowsSpeedsBeforeAndPerformanceAfterTheGun) {
  MetricSet set = MetricSet::default_pane();
  EXPECT_TRUE(set.auto_preset);
  EXPECT_EQ(first_channels(set.before_gun), (std::vector<std::string>{"SOG", "Heading", "TWD", "TWS"}));
  EXPECT_EQ(first_channels(set.after_gun),
            (std::vector<std::string>{"BoatSpeed", "VMG", "TargetBoatSpeed", "TWA", "TWS", "Heel"}));
  EXPECT_EQ(set.before_gun[1], Metric::for_channel("Heading"));
}

TEST(MetricSetDefaults, ChartSetHasTheSameSevenMetricsBeforeAndAfter) {
  MetricSet set = MetricSet::default_chart();
  EXPECT_TRUE(set.auto_preset);
  EXPECT_EQ(first_channels(set.before_gun),
            (std::vector<std::string>{"BoatSpeed", "SOG", "TWS", "TWA", "TWD", "Heading", "Heel"}));
  EXPECT_EQ(set.before_gun, set.after_gun);
}

// The Metric initialisers give channels, label, decimals, unit. Only metrics with exactly one
// channel are relabelled: a preset channel takes the preset label, and any other takes its channel
// name ("Old label" becomes "Custom"). Decimals, unit and auto_preset are left as they were.
TEST(MetricSetRefreshLabels, OnlySingleChannelMetricsAreRelabelled) {
  MetricSet set;
  set.auto_preset = false;
  set.before_gun = {Metric{{"sog"}, "stale", 3, "mph"}, Metric{{"a", "BoatSpeed"}, "Speed", 2, "kn"}};
  set.after_gun = {Metric{{"Custom"}, "Old label", 1, ""}, Metric{{}, "No channels", 1, ""}};
  set.refresh_labels();
  EXPECT_EQ(set.before_gun[0], (Metric{{"sog"}, "SOG", 3, "mph"}));  // channels, decimals, unit stay
  EXPECT_EQ(set.before_gun[1].label, "Speed");
  EXPECT_EQ(set.after_gun[0].label, "Custom");
  EXPECT_EQ(set.after_gun[1].label, "No channels");
  EXPECT_FALSE(set.auto_preset);
}

struct FormatSpecCase {
  std::string name;
  MetricFormatSpec format;
};

// The table lookup ignores case ("twa", "Twa"), but the stripe-twist rule matches only the exact
// spelling "StripeAft_Twist". "stripe_twist" and "StripeAft_twist" fall through to the default.
TEST(MetricFormatSpec, LooksUpFoldedNamesThenStripeTwistsThenTheDefault) {
  const std::vector<FormatSpecCase> cases = {
      {"twa", {0, 0, 2, 0, 1}},
      {"Twa", {0, 0, 2, 0, 1}},
      {"heading", {0, 0, 1, 0, 0}},
      {"LatBow", {1, 0, 0, 0, 6}},
      {"distancetoline", {0, 1, 0, 0, 1}},
      {"TimeToGun", {0, 0, 0, 1, 1}},
      {"TIMEUTC", {0, 0, 0, 2, 1}},
      {"ConfidenceRelative", {0, 0, 0, 3, 0}},
      {"StripeAft_Twist", {0, 0, 3, 0, 1}},
      {"stripe_twist", {0, 0, 0, 0, 1}},
      {"StripeAft_twist", {0, 0, 0, 0, 1}},
      {"Unknown", {0, 0, 0, 0, 1}},
  };
  for (const FormatSpecCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(metric_format_spec(c.name), c.format);
  }
}

}  // namespace
}  // namespace present
