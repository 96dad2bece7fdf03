#pragma once
// A highlighted span of the timeline with its colour (a colour text, a palette position, or
// both); nothing relates the members to each other.

#include <cstdint>
#include <optional>
#include <string>

#include "base/json/record.h"
#include "datasource/document/time_values.h"

namespace datasource {

struct TimeRange {
  std::optional<JsonTime> start;
  std::optional<JsonTime> end;

  static constexpr std::string_view json_name = "TimeRange";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(optional("start", &TimeRange::start), optional("end", &TimeRange::end));
  }
  TAVIO_JSON_RECORD(TimeRange)
  bool operator==(const TimeRange&) const = default;
};

struct HighlightedTimeRange {
  std::optional<TimeRange> time_range;
  std::optional<std::string> color;
  std::optional<int64_t> color_palette_index;

  static constexpr std::string_view json_name = "HighlightedTimeRange";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(optional("timeRange", &HighlightedTimeRange::time_range),
                           optional("color", &HighlightedTimeRange::color),
                           optional("colorPaletteIndex", &HighlightedTimeRange::color_palette_index));
  }
  TAVIO_JSON_RECORD(HighlightedTimeRange)
  bool operator==(const HighlightedTimeRange&) const = default;
};

}  // namespace datasource
