#pragma once
// One media group's coverage of the timeline, in Unix seconds. A range whose end is exactly
// kUnknownEnd has no known length.

#include <string>
#include <vector>

namespace present {

struct TimeRange {
  double start = 0;
  double end = 0;

  bool operator==(const TimeRange&) const = default;
};

struct CoverageBand {
  std::string label;
  std::string key;  // the media group's key; bands are matched by it
  std::vector<TimeRange> video;
  std::vector<TimeRange> unresolved;  // files not found whose start is known
  std::vector<TimeRange> audio;
  std::vector<double> stills;  // the start of every photo

  bool operator==(const CoverageBand&) const = default;
};

}  // namespace present
