#include "datasource/save/emit_segments.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <variant>

#include <fmt/format.h>

#include "base/json/writer.h"
#include "datasource/segments/segment_format.h"
#include "datasource/segments/segment_race_info.h"

namespace datasource {

namespace {

constexpr std::string_view kNoStore = "no extracted column store to emit segments from";

std::span<const uint8_t> text_bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Rows [first, end) of a boat's time index.
struct RowRun {
  size_t first = 0;
  size_t end = 0;
};

// The name with everything but ASCII letters, digits and "_" removed.
std::string clean_stem(std::string_view name) {
  std::string out;
  for (char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') out += c;
  }
  return out;
}

// Each channel's file stem, unique among the boat's members ("_index" is the time index's).
std::map<std::string, std::string> channel_stems(const BoatColumns& columns) {
  std::set<std::string> used{"_index"};
  std::map<std::string, std::string> stems;
  for (const auto& [name, column] : columns.columns) {
    const std::string clean = clean_stem(name);
    std::string stem = clean;
    for (uint64_t counter = 1; used.count(stem) != 0; ++counter) stem = fmt::format("{}_{}", clean, counter);
    used.insert(stem);
    stems.emplace(name, std::move(stem));
  }
  return stems;
}

// A ".dat" member's bytes: the version (4 bytes, big-endian), then `rows` values of T
// (little-endian) as `value(row)` gives them for every row of the runs, in order.
template <class T, class Value>
void fill_member(std::vector<uint8_t>& out, uint32_t version, const std::vector<RowRun>& runs, size_t rows,
                 Value value) {
  out.resize(4 + rows * sizeof(T));
  uint8_t* p = out.data();
  for (int shift = 24; shift >= 0; shift -= 8) *p++ = static_cast<uint8_t>(version >> shift);
  for (const RowRun& run : runs) {
    for (size_t row = run.first; row < run.end; ++row) {
      const T v = static_cast<T>(value(row));
      std::memcpy(p, &v, sizeof(T));
      p += sizeof(T);
    }
  }
}

// Whether the rows of the runs all lie in missing pieces of the column: rows its file held
// nothing for. A window's segment leaves such a channel out, as the file did, rather than
// write a value per row for it; a channel that holds nothing anywhere stays in the boat's first
// window, so that it is not lost.
bool holds_nothing(const ColumnSlice& values, const std::vector<RowRun>& runs) {
  return std::all_of(runs.begin(), runs.end(),
                     [&](const RowRun& run) { return values.range(run.first, run.end).all_missing(); });
}

}  // namespace

std::string json_string_literal(std::string_view text) {
  std::string out;
  base::json::write_string(out, text);
  return out.empty() ? std::string("\"\"") : out;
}

base::Status emit_boat_segments(std::string_view boat_key, const BoatColumns& columns,
                                const base::json::JsonValue* race_info, uint32_t version, const MemberSink& sink) {
  // Rows by window, windows ascending, rows in their stored order within a window: runs of
  // consecutive rows, one per window when the times ascend.
  const ColumnSlice index = columns.index();
  std::map<int64_t, std::vector<RowRun>> windows;
  for (size_t row = 0; row < index.size(); ++row) {
    const std::optional<int64_t> start = segment_window_start_ms(index[row] * 1000.0);
    if (!start) continue;
    std::vector<RowRun>& runs = windows[*start];
    if (runs.empty() || runs.back().end != row) {
      runs.push_back({row, row + 1});
    } else {
      ++runs.back().end;
    }
  }
  const std::map<std::string, std::string> stems = channel_stems(columns);
  std::vector<int64_t> window_starts;
  for (const auto& [start, runs] : windows) window_starts.push_back(start);

  // One member's bytes at a time: built, handed on, then built over for the next.
  std::vector<uint8_t> bytes;
  size_t window = 0;
  for (const auto& [start, runs] : windows) {
    auto prefix = segment_prefix(boat_key, start);
    if (!prefix.ok()) return std::move(prefix).take_error();
    size_t rows = 0;
    for (const RowRun& run : runs) rows += run.end - run.first;

    fill_member<double>(bytes, version, runs, rows, [&](size_t row) { return index[row] * 1000.0; });
    if (auto s = sink(*prefix + std::string(kIndexHref), bytes); !s.ok()) return s;

    std::vector<SegmentColumn> described;
    for (const auto& [name, column] : columns.columns) {
      const std::string& stem = stems.at(name);
      const ColumnSlice values = column.slice();
      if (holds_nothing(values, runs) && !(window == 0 && values.all_missing())) continue;
      const bool f64 = values.type() == ColumnType::Float64;
      auto value = [&](size_t row) {
        return row < values.size() ? values[row] : std::numeric_limits<double>::quiet_NaN();
      };
      if (f64) {
        fill_member<double>(bytes, version, runs, rows, value);
      } else {
        fill_member<float>(bytes, version, runs, rows, value);
      }
      if (auto s = sink(*prefix + stem + ".dat", bytes); !s.ok()) return s;
      described.push_back({name, stem == name ? std::nullopt : std::optional<std::string>(stem + ".dat"), f64});
    }
    const std::string metadata = segment_metadata_text(version, rows, std::move(described));
    if (auto s = sink(*prefix + std::string(kMetadataSuffix), text_bytes(metadata)); !s.ok()) return s;

    if (race_info != nullptr) {
      const auto window_info = segment_race_info_value(*race_info, window_starts, window);
      const std::string text = base::json::to_compact(window_info);
      if (auto s = sink(*prefix + std::string(kRaceInfoSuffix), text_bytes(text)); !s.ok()) return s;
    }
    ++window;
  }
  return {};
}

base::Status check_segments_emittable(const LoadedDocument& doc) {
  if (std::holds_alternative<ResidentArchive>(doc.channels)) return base::make_error(std::string(kNoStore));
  if (std::holds_alternative<InlineLogs>(doc.channels)) {
    for (const Boat& boat : doc.document.boats) {
      for (const LogFile& log : boat.log_files) {
        if (!log.index.empty()) return base::make_error(std::string(kNoStore));
      }
    }
    return {};
  }
  const Stored& stored = std::get<Stored>(doc.channels);
  for (const Boat& boat : doc.document.boats) {
    if (stored.store->boats().count(boat.key) == 0) continue;
    // A key that cannot name a segment cannot name any of them, whatever the window.
    if (auto prefix = segment_prefix(boat.key, 0); !prefix.ok()) return std::move(prefix).take_error();
  }
  return {};
}

base::Status emit_segments_from_store(const LoadedDocument& doc, const MemberSink& sink) {
  if (auto s = check_segments_emittable(doc); !s.ok()) return s;
  const auto* stored = std::get_if<Stored>(&doc.channels);
  if (stored == nullptr) return {};
  for (const Boat& boat : doc.document.boats) {
    std::optional<BoatColumns> columns = stored->store->boat(boat.key);
    if (!columns) continue;
    auto race_info = doc.race_info_values.find(boat.key);
    const uint32_t version = boat.bin_cols_metadata_version.value_or(doc.load_stamp);
    auto status = emit_boat_segments(
        boat.key, *columns, race_info == doc.race_info_values.end() ? nullptr : &race_info->second, version, sink);
    // Every page of the boat was read once: a save does not leave the whole store resident.
    stored->store->release_boat_pages(boat.key);
    if (!status.ok()) return status;
  }
  return {};
}

}  // namespace datasource
