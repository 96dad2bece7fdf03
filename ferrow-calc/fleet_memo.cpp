/*
 * Evaluates each boat's LogAlongCourse series once and shares it.
 */
#include "ferrow-calc/fleet_memo.h"

#include "ferrow-calc/calculator.h"

namespace ferrow {

ValueSeries evaluate_log_along_course(const LogDataSource& source, const CalcContext& context) {
  const ChannelCalculator calculator = build_channel_calculator(source, context);
  const std::size_t n = source.len();
  ValueSeries series;
  series.times.reserve(n);
  series.values.reserve(n);
  for (std::size_t row = 0; row < n; ++row) {
    series.times.push_back(source.time_ms(row));
    series.values.push_back(calculator.value_at(row, "LogAlongCourse"));
  }
  return series;
}

std::shared_ptr<const ValueSeries> FleetLogMemo::log_along_course(const LogDataSource& source,
                                                                  const CalcContext& context) {
  Entry* entry;
  {
    std::lock_guard lock(mutex_);
    // Keyed by the source's address; the lock covers only finding or creating the entry, and
    // unique_ptr keeps it in place when the map rehashes.
    auto& slot = entries_[&source];
    if (!slot) slot = std::make_unique<Entry>();
    entry = slot.get();
  }
  // Outside the lock, a second caller for the same boat waits while other boats build; the first
  // caller's context is used.
  std::call_once(entry->built, [&] {
    entry->series = std::make_shared<const ValueSeries>(evaluate_log_along_course(source, context));
  });
  return entry->series;
}

}  // namespace ferrow
