#include "datasource/segments/inline_import.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "datasource/colstore/column_writer.h"
#include "datasource/segments/segment_format.h"

namespace datasource {

std::vector<const LogFile*> logs_with_samples(const Boat& boat) {
  std::vector<const LogFile*> logs;
  for (const LogFile& log : boat.log_files) {
    if (!log.index.empty()) logs.push_back(&log);
  }
  // Ordered by their first time in seconds, whatever unit each file holds, so that the merged
  // index never descends.
  auto first_seconds = [](const LogFile* log) {
    double t = log->index.front();
    return t > kMillisecondsThreshold ? t / 1000.0 : t;
  };
  std::stable_sort(logs.begin(), logs.end(),
                   [&](const LogFile* a, const LogFile* b) { return first_seconds(a) < first_seconds(b); });
  return logs;
}

std::vector<double> log_times_in_seconds(const LogFile& log) {
  std::vector<double> times = log.index;
  index_to_seconds(times);
  return times;
}

void append_log_channel(const LogFile& log, size_t column, std::vector<double>& out) {
  const size_t n = log.index.size();
  const size_t rows = std::min(n, log.values.row_count());
  for (size_t r = 0; r < rows; ++r) {
    const auto row = log.values.row(r);  // missing cells are NaN already
    out.push_back(column < row.size() ? row[column] : std::nan(""));
  }
  out.insert(out.end(), n - rows, std::nan(""));
}

namespace {

std::optional<size_t> column_position(const LogFile& log, const std::string& name) {
  auto it = std::find(log.columns.begin(), log.columns.end(), name);
  if (it == log.columns.end()) return std::nullopt;
  return static_cast<size_t>(it - log.columns.begin());
}

base::Result<BoatEntry> import_boat(const std::string& key, const std::vector<const LogFile*>& logs,
                                    const std::filesystem::path& folder, uint32_t file_number) {
  uint64_t rows = 0;
  std::map<std::string, bool> names;
  for (const LogFile* log : logs) {
    rows += log->index.size();
    for (const std::string& name : log->columns) names.emplace(name, true);
  }
  std::vector<std::pair<std::string, bool>> planned(names.begin(), names.end());
  auto writer = ColumnWriter::create(folder, file_number, key, plan_columns(rows, planned));
  if (!writer.ok()) return std::move(writer).take_error();
  std::vector<double> index;
  index.reserve(rows);
  for (const LogFile* log : logs) {
    std::vector<double> times = log_times_in_seconds(*log);
    index.insert(index.end(), times.begin(), times.end());
  }
  if (auto s = writer->write_index(index); !s.ok()) return std::move(s).take_error();
  std::vector<double> values;
  for (const auto& [name, _] : names) {
    if (auto begun = writer->begin_column(name); !begun.ok()) return std::move(begun).take_error();
    for (const LogFile* log : logs) {
      auto column = column_position(*log, name);
      if (!column) {
        if (auto s = writer->write_missing(log->index.size(), true); !s.ok()) return std::move(s).take_error();
        continue;
      }
      values.clear();
      append_log_channel(*log, *column, values);
      auto s = writer->write_chunk({reinterpret_cast<const uint8_t*>(values.data()), values.size() * 8});
      if (!s.ok()) return std::move(s).take_error();
    }
    if (auto s = writer->end_column(); !s.ok()) return std::move(s).take_error();
  }
  return std::move(*writer).finish();
}

}  // namespace

base::Result<std::shared_ptr<const ColumnStore>> import_inline_log_data(const std::vector<Boat>& boats,
                                                                       const std::filesystem::path& store_folder) {
  std::vector<BoatEntry> entries;
  uint32_t file_number = 0;
  for (const Boat& boat : boats) {
    auto logs = logs_with_samples(boat);
    if (logs.empty()) continue;
    auto entry = import_boat(boat.key, logs, store_folder, file_number);
    if (!entry.ok()) return std::move(entry).take_error();
    entries.push_back(std::move(*entry));
    ++file_number;
  }
  if (entries.empty()) return base::make_error("no boat carries inline log data");
  if (auto s = write_store_index(store_folder, entries); !s.ok()) return std::move(s).take_error();
  return open_column_store(store_folder);
}

}  // namespace datasource
