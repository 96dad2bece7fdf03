#pragma once
// Moves the inline log files of a .tvd2 document's boats into the column store: one ".cols"
// file per boat with samples, every channel 64-bit.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "base/result.h"
#include "datasource/colstore/column_store.h"
#include "datasource/document/boat.h"

namespace datasource {

base::Result<std::shared_ptr<const ColumnStore>> import_inline_log_data(const std::vector<Boat>& boats,
                                                                       const std::filesystem::path& store_folder);

// A boat's log files that carry samples, ordered by their first time in seconds (stable).
std::vector<const LogFile*> logs_with_samples(const Boat& boat);

// The time of a log file's samples in seconds (milliseconds when the first is above 1e11).
std::vector<double> log_times_in_seconds(const LogFile& log);

// Where one channel of a log file's rows go, one row per sample time, in order: runs of values,
// and runs of rows without one.
struct LogRunSink {
  std::function<base::Status(std::span<const double>)> values;
  std::function<base::Status(uint64_t)> missing;
};

// Hands on the rows of the log's `column` in runs: a null cell, a cell past the end of its row
// and a sample time past the rows all count as missing; rows beyond the sample times are
// ignored. Stops at the first failure of the sink.
base::Status for_each_log_run(const LogFile& log, size_t column, const LogRunSink& sink);

}  // namespace datasource
