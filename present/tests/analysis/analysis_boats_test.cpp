// Channel-name resolution and value lists of the analysis boats.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "present/analysis/analysis_boats.h"

namespace {

using Names = std::vector<std::string>;

// An exact match wins even though the case-folded "sog" comes first in the list. Otherwise the
// list's own spelling is returned, and a name with no match passes through unchanged.
TEST(AnalysisBoats, ResolveChannelNames) {
  const Names channels = {"sog", "SOG", "Heel", "twa"};
  const struct {
    std::string requested;
    std::string resolved;
  } cases[] = {
      {"SOG", "SOG"},   // exact beats an earlier case-folded match
      {"heel", "Heel"}, // the channel list's spelling
      {"TWA", "twa"},
      {"VMC", "VMC"},   // unchanged when nothing matches
  };
  for (const auto& c : cases) {
    EXPECT_EQ(present::resolve_channel_names({c.requested}, channels), Names{c.resolved}) << c.requested;
  }
}

TEST(AnalysisBoats, ResolvedMetricChannelsSkipThoseWithoutAMatch) {
  present::AnalysisBoat boat;
  boat.calculable = {"BoatSpeed", "SOG", "VMC"};
  // The first metric's alternative names match "BoatSpeed" case-insensitively. TWS has no match
  // and is dropped rather than passed through as resolve_channel_names would do, and "vmc"
  // resolves to "VMC".
  const std::vector<present::Metric> metrics = {
      present::Metric{{"Bsp", "boatspeed"}, "Speed"}, present::Metric::for_channel("TWS"),
      present::Metric::for_channel("vmc")};
  EXPECT_EQ(present::resolved_metric_channels(metrics, boat), (Names{"BoatSpeed", "VMC"}));
  // Both helpers keep the first list's order; "z" is not in the first list and never appears.
  EXPECT_EQ(present::names_not_in({"a", "b", "c"}, {"b"}), (Names{"a", "c"}));
  EXPECT_EQ(present::keys_in_set({"a", "b", "c"}, {"c", "a", "z"}), (Names{"a", "c"}));
}

TEST(AnalysisBoats, FiniteAndNonNanValues) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> values = {1, inf, std::nan(""), -inf};
  const datasource::ColumnSlice slice(datasource::ColumnType::Float64, values.data(), values.size());
  // The finite list drops NaN and both infinities, while the non-NaN list keeps the infinities.
  // The float overload widens its results to double.
  EXPECT_EQ(present::finite_channel_values(slice), std::vector<double>{1});
  EXPECT_EQ(present::non_nan_channel_values(slice), (std::vector<double>{1, inf, -inf}));
  const std::vector<float> narrow = {2.5f, static_cast<float>(inf), std::nanf("")};
  EXPECT_EQ(present::finite_values_f32(narrow), std::vector<double>{2.5});
}

}  // namespace
