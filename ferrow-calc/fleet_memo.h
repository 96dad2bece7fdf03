#pragma once
// The fleet's "LogAlongCourse" series, shared by the calculators of every boat of one fleet
// pass. Without it each boat's course channels evaluate every other boat's series themselves,
// so a fleet of n boats evaluates n * (n - 1) series; with it, n.

#include "ferrow-calc/calc_types.h"
#include "ferrow-calc/interpolate.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace ferrow {

class FleetLogMemo {
 public:
  // The boat's "LogAlongCourse" at every row, evaluated with `context` the first time the boat
  // is asked for and shared afterwards. Safe to call from several threads; a series is built
  // once, and different boats' series are built at the same time.
  std::shared_ptr<const ValueSeries> log_along_course(const LogDataSource& source, const CalcContext& context);

 private:
  struct Entry {
    std::once_flag built;
    std::shared_ptr<const ValueSeries> series;
  };
  std::mutex mutex_;
  std::unordered_map<const LogDataSource*, std::unique_ptr<Entry>> entries_;
};

// A boat's "LogAlongCourse" at every row, through a calculator of its own.
ValueSeries evaluate_log_along_course(const LogDataSource& source, const CalcContext& context);

}  // namespace ferrow
