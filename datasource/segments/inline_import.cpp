#include "datasource/segments/inline_import.h"

#include <algorithm>
#include <cmath>
#include <set>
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

base::Status for_each_log_run(const LogFile& log, size_t column, const LogRunSink& sink) {
  // Values go on in runs of at most this many, so a long run needs no copy of its own size.
  constexpr size_t kRunValues = 65536;
  std::vector<double> run;
  uint64_t missing = 0;
  auto hand_on_values = [&]() -> base::Status {
    if (run.empty()) return {};
    auto status = sink.values(run);
    run.clear();
    return status;
  };
  auto hand_on_missing = [&]() -> base::Status {
    if (missing == 0) return {};
    auto status = sink.missing(missing);
    missing = 0;
    return status;
  };
  const size_t n = log.index.size();
  const size_t rows = std::min(n, log.values.row_count());
  for (size_t r = 0; r < rows; ++r) {
    const auto row = log.values.row(r);  // null cells are NaN already
    if (column >= row.size() || std::isnan(row[column])) {
      if (auto s = hand_on_values(); !s.ok()) return s;
      ++missing;
      continue;
    }
    if (auto s = hand_on_missing(); !s.ok()) return s;
    run.push_back(row[column]);
    if (run.size() == kRunValues) {
      if (auto s = hand_on_values(); !s.ok()) return s;
    }
  }
  missing += n - rows;
  if (auto s = hand_on_values(); !s.ok()) return s;
  return hand_on_missing();
}

namespace {

// Where each channel of a log file is read: the first column of its name.
std::unordered_map<std::string_view, size_t> log_positions(const LogFile& log) {
  std::unordered_map<std::string_view, size_t> position;
  position.reserve(log.columns.size());
  for (size_t c = 0; c < log.columns.size(); ++c) position.emplace(log.columns[c], c);
  return position;
}

base::Result<WrittenBoat> import_boat(const std::string& key, const std::vector<const LogFile*>& logs,
                                    const std::filesystem::path& folder, uint32_t file_number) {
  uint64_t rows = 0;
  std::vector<std::unordered_map<std::string_view, size_t>> positions;
  positions.reserve(logs.size());
  // Every channel the logs name, each a 64-bit column. A channel's rows without a value (in a log
  // without it, or null or left out in its rows) are pieces of missing values, so a file that
  // declares many columns and fills few costs the store no more than the values it holds.
  std::set<std::string> names;
  for (const LogFile* log : logs) {
    rows += log->index.size();
    positions.push_back(log_positions(*log));
    names.insert(log->columns.begin(), log->columns.end());
  }
  std::vector<std::pair<std::string, bool>> planned;
  for (const std::string& name : names) planned.emplace_back(name, true);
  auto writer = ColumnWriter::create(folder, file_number, key, plan_columns(rows, planned));
  if (!writer.ok()) return std::move(writer).take_error();
  std::vector<double> index;
  index.reserve(rows);
  for (const LogFile* log : logs) {
    std::vector<double> times = log_times_in_seconds(*log);
    index.insert(index.end(), times.begin(), times.end());
  }
  if (auto s = writer->write_index(index); !s.ok()) return std::move(s).take_error();
  const LogRunSink sink{
      [&](std::span<const double> values) {
        return writer->write_chunk({reinterpret_cast<const uint8_t*>(values.data()), values.size() * 8});
      },
      [&](uint64_t count) { return writer->write_missing(count); }};
  for (const std::string& name : names) {
    if (auto begun = writer->begin_column(name); !begun.ok()) return std::move(begun).take_error();
    for (size_t l = 0; l < logs.size(); ++l) {
      const auto column = positions[l].find(name);
      auto s = column == positions[l].end() ? writer->write_missing(logs[l]->index.size())
                                            : for_each_log_run(*logs[l], column->second, sink);
      if (!s.ok()) return std::move(s).take_error();
    }
    if (auto s = writer->end_column(); !s.ok()) return std::move(s).take_error();
  }
  return std::move(*writer).finish();
}

}  // namespace

base::Result<std::shared_ptr<const ColumnStore>> import_inline_log_data(const std::vector<Boat>& boats,
                                                                       const std::filesystem::path& store_folder) {
  std::vector<WrittenBoat> entries;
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
