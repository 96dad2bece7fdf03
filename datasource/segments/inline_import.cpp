#include "datasource/segments/inline_import.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <unordered_map>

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

// Where each channel of a log file is read (the first column of its name) and whether any row
// holds a value there; found in one pass over the file's cells.
struct LogLayout {
  std::unordered_map<std::string_view, size_t> position;
  std::vector<bool> has_value;  // by column
};

LogLayout log_layout(const LogFile& log) {
  LogLayout layout;
  layout.position.reserve(log.columns.size());
  for (size_t c = 0; c < log.columns.size(); ++c) layout.position.emplace(log.columns[c], c);
  layout.has_value.assign(log.columns.size(), false);
  const size_t rows = std::min(log.index.size(), log.values.row_count());
  for (size_t r = 0; r < rows; ++r) {
    const auto row = log.values.row(r);
    for (size_t c = 0; c < row.size() && c < layout.has_value.size(); ++c) {
      if (!std::isnan(row[c])) layout.has_value[c] = true;
    }
  }
  return layout;
}

base::Result<BoatEntry> import_boat(const std::string& key, const std::vector<const LogFile*>& logs,
                                    const std::filesystem::path& folder, uint32_t file_number) {
  uint64_t rows = 0;
  std::vector<LogLayout> layouts;
  layouts.reserve(logs.size());
  // Every channel the logs name, and whether any of them holds a value of it.
  std::map<std::string, bool> names;
  for (const LogFile* log : logs) {
    rows += log->index.size();
    layouts.push_back(log_layout(*log));
    const LogLayout& layout = layouts.back();
    for (const auto& [name, column] : layout.position) {
      bool& filled = names.emplace(std::string(name), false).first->second;
      filled = filled || layout.has_value[column];
    }
  }
  // A channel without a single value is no column of its own: all of them read one run of
  // missing values written once, so a file that declares many columns and fills none costs
  // the store no more than one column.
  std::vector<std::pair<std::string, bool>> planned;
  std::vector<std::string> unfilled;
  for (const auto& [name, filled] : names) {
    if (filled) {
      planned.emplace_back(name, true);
    } else {
      unfilled.push_back(name);
    }
  }
  if (!unfilled.empty()) planned.emplace_back(unfilled.front(), true);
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
  for (const auto& [name, _] : planned) {
    if (auto begun = writer->begin_column(name); !begun.ok()) return std::move(begun).take_error();
    for (size_t l = 0; l < logs.size(); ++l) {
      const LogFile& log = *logs[l];
      const auto column = layouts[l].position.find(name);
      if (column == layouts[l].position.end() || !layouts[l].has_value[column->second]) {
        if (auto s = writer->write_missing(log.index.size(), true); !s.ok()) return std::move(s).take_error();
        continue;
      }
      values.clear();
      append_log_channel(log, column->second, values);
      auto s = writer->write_chunk({reinterpret_cast<const uint8_t*>(values.data()), values.size() * 8});
      if (!s.ok()) return std::move(s).take_error();
    }
    if (auto s = writer->end_column(); !s.ok()) return std::move(s).take_error();
  }
  auto entry = std::move(*writer).finish();
  if (!entry.ok() || unfilled.size() < 2) return entry;
  const ColumnEntry shared = entry->columns.back();
  for (size_t k = 1; k < unfilled.size(); ++k) {
    ColumnEntry column = shared;
    column.name = unfilled[k];
    entry->columns.push_back(std::move(column));
  }
  return entry;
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
