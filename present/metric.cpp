/*
 * Turns channel names into displayable metrics, using a small preset table that gives known names
 * a canonical label and a unit; decimals come from metric_format_spec. MetricSet supplies the
 * default before- and after-gun lists and collects their channels. Channel resolution prefers
 * exact matches over case-folded ones.
 */
#include "present/metric.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "base/unicode_space.h"
#include "base/ascii_text.h"
#include "present/metric_format.h"

namespace present {
namespace {

struct MetricPreset {
  std::string_view name;
  std::string_view unit;
};

constexpr std::string_view kKnots = "kn";
constexpr std::string_view kDegrees = "\u00b0";

// A matched name's label takes the spelling written here, not the caller's.
constexpr std::array<MetricPreset, 15> kMetricPresets{{
    {"BoatSpeed", kKnots},
    {"SOG", kKnots},
    {"TWS", kKnots},
    {"AWS", kKnots},
    {"TWA", kDegrees},
    {"TWD", kDegrees},
    {"AWA", kDegrees},
    {"Heading", kDegrees},
    {"COG", kDegrees},
    {"Heel", kDegrees},
    {"VMG", kKnots},
    {"TargetBoatSpeed", kKnots},
    {"TargetTWA", kDegrees},
    {"Depth", "m"},
    {"SeaTemp", kDegrees},
}};

std::vector<Metric> metrics_for(std::initializer_list<std::string_view> names) {
  std::vector<Metric> out;
  out.reserve(names.size());
  for (std::string_view name : names) out.push_back(Metric::for_channel(name));
  return out;
}

// Only single-channel metrics are relabeled, and unit and decimals stay as they are. Example: a
// metric on channel "sog" gets the label "SOG" again.
void refresh(std::vector<Metric>& metrics) {
  for (Metric& m : metrics) {
    if (m.channels.size() == 1) m.label = Metric::for_channel(m.channels.front()).label;
  }
}

}  // namespace

Metric Metric::for_channel(std::string_view name) {
  Metric m;
  m.channels.emplace_back(name);
  // Folded names must have the preset's length, so a name longer than every preset (15
  // bytes) never matches one.
  for (const MetricPreset& preset : kMetricPresets) {
    // The first case-insensitive match wins. Label and decimals follow the preset's spelling,
    // while the channel keeps the caller's spelling: "tws" gives label "TWS", unit "kn", channels
    // {"tws"}.
    if (base::ascii_equal_ignore_case(preset.name, name)) {
      m.label = preset.name;
      m.unit = preset.unit;
      m.decimals = metric_format_spec(preset.name).default_decimals;
      return m;
    }
  }
  m.label = name;
  m.decimals = metric_format_spec(name).default_decimals;
  return m;
}

MetricSet MetricSet::default_pane() {
  MetricSet set;
  set.auto_preset = true;
  set.before_gun = metrics_for({"SOG", "Heading", "TWD", "TWS"});
  set.after_gun = metrics_for({"BoatSpeed", "VMG", "TargetBoatSpeed", "TWA", "TWS", "Heel"});
  return set;
}

MetricSet MetricSet::default_chart() {
  MetricSet set;
  set.auto_preset = true;
  set.before_gun = metrics_for({"BoatSpeed", "SOG", "TWS", "TWA", "TWD", "Heading", "Heel"});
  // A copy, so later edits to one list leave the other unchanged.
  set.after_gun = set.before_gun;
  return set;
}

// The linear find keeps first-use order across both lists, at quadratic cost.
std::vector<std::string> MetricSet::distinct_channels() const {
  std::vector<std::string> out;
  for (const auto* list : {&before_gun, &after_gun}) {
    for (const Metric& m : *list) {
      for (const std::string& c : m.channels) {
        if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
      }
    }
  }
  return out;
}

// Two passes, so an exact match of any channel beats a case-folded match of an earlier one.
// Example: channels {"TWS", "AWS"} against boat names {"tws", "AWS"} resolve to "AWS".
std::optional<std::string> resolve_metric_channel(const Metric& metric, const std::vector<std::string>& channel_names) {
  for (const std::string& wanted : metric.channels) {
    for (const std::string& name : channel_names) {
      if (name == wanted) return name;
    }
  }
  for (const std::string& wanted : metric.channels) {
    for (const std::string& name : channel_names) {
      if (base::ascii_equal_ignore_case(name, wanted)) return name;
    }
  }
  return std::nullopt;
}

// Trimming happens before the "?" test, so " ? " or an all-blank label also falls back to the key.
// Example: " Boat A " becomes a new "Boat A".
base::SharedText display_label_or_key(std::string_view key, const std::optional<base::SharedText>& label) {
  if (label) {
    std::string_view trimmed = base::trim_unicode_white_space(*label);
    if (!trimmed.empty() && trimmed != "?") return trimmed.size() == label->size() ? *label : base::SharedText(trimmed);
  }
  return base::SharedText(key);
}

void MetricSet::refresh_labels() {
  refresh(before_gun);
  refresh(after_gun);
}

}  // namespace present
