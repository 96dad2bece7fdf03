/*
 * Converts a present::Metric, and a pane's MetricSet of before_gun and after_gun metric lists, to
 * and from JSON. Writing builds objects by hand with every member present. Reading goes through
 * read_record with the member lists specialised here: unit may be absent and reads as an empty
 * string, while label, channels and decimals are required. In a MetricSet all three members are
 * required.
 */
#include "tavio/state/metric_json.h"

#include "tavio/state/record_form.h"

namespace base::json {

template <>
std::string record_expectation<present::Metric>() {
  return "struct Metric";
}
template <>
auto record_members<present::Metric>() {
  using present::Metric;
  return std::make_tuple(required("label", &Metric::label), required("channels", &Metric::channels),
                         with_default("unit", &Metric::unit, std::string()),
                         required("decimals", &Metric::decimals));
}

template <>
std::string record_expectation<present::MetricSet>() {
  return "struct MetricSet";
}
template <>
auto record_members<present::MetricSet>() {
  using present::MetricSet;
  return std::make_tuple(required("before_gun", &MetricSet::before_gun), required("after_gun", &MetricSet::after_gun),
                         required("auto_preset", &MetricSet::auto_preset));
}

}  // namespace base::json

namespace tavio::state {

JsonValue write_metric(const present::Metric& metric) {
  JsonArray channels;
  for (const auto& c : metric.channels) channels.push_back(text_value(c));
  JsonObject o;
  put(o, "label", text_value(metric.label));
  put(o, "channels", std::move(channels));
  put(o, "unit", text_value(metric.unit));
  // decimals is written through an unsigned cast, so it is stored as a JSON integer.
  put(o, "decimals", JsonValue(static_cast<unsigned>(metric.decimals)));
  return o;
}

JsonValue write_metric_set(const present::MetricSet& set) {
  // One helper for both gun lists, so before_gun and after_gun share the same
  // array-of-metric-objects shape.
  auto list = [](const std::vector<present::Metric>& metrics) {
    JsonArray out;
    for (const auto& m : metrics) out.push_back(write_metric(m));
    return out;
  };
  JsonObject o;
  put(o, "before_gun", list(set.before_gun));
  put(o, "after_gun", list(set.after_gun));
  put(o, "auto_preset", set.auto_preset);
  return o;
}

present::Metric read_metric(base::json::TextSource& s) { return read_record<present::Metric>(s); }
present::MetricSet read_metric_set(base::json::TextSource& s) { return read_record<present::MetricSet>(s); }

}  // namespace tavio::state
