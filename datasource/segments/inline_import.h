#pragma once
// Moves the inline log files of a .tvd2 document's boats into the column store: one ".cols"
// file per boat with samples, every channel 64-bit.

#include <filesystem>
#include <memory>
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

// One channel of a log file, one value per sample time: NaN for a missing cell or row; rows
// beyond the sample times are ignored.
void append_log_channel(const LogFile& log, size_t column, std::vector<double>& out);

}  // namespace datasource
