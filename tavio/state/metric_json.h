#pragma once
// The stored form of a metric and of a pane's metric set.

#include "base/json/record.h"
#include "present/metric.h"
#include "tavio/state/json_text.h"

namespace tavio::state {

JsonValue write_metric(const present::Metric& metric);
JsonValue write_metric_set(const present::MetricSet& set);

present::Metric read_metric(base::json::TextSource& s);
present::MetricSet read_metric_set(base::json::TextSource& s);

}  // namespace tavio::state

namespace base::json {

template <>
struct JsonReader<present::Metric> {
  static present::Metric read(TextSource& s) { return tavio::state::read_metric(s); }
};

template <>
struct JsonReader<present::MetricSet> {
  static present::MetricSet read(TextSource& s) { return tavio::state::read_metric_set(s); }
};

}  // namespace base::json
