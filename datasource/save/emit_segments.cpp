#include "datasource/save/emit_segments.h"

#include <map>
#include <set>

#include <fmt/format.h>

#include "base/json/writer.h"
#include "datasource/segments/segment_format.h"
#include "datasource/segments/segment_race_info.h"

namespace datasource {

namespace {

constexpr std::string_view kNoStore = "no extracted column store to emit segments from";

std::vector<uint8_t> text_bytes(const std::string& text) { return {text.begin(), text.end()}; }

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

void put_version(std::vector<uint8_t>& out, uint32_t version) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(version >> shift));
}

template <class T>
void put_value(std::vector<uint8_t>& out, T value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), p, p + sizeof(T));
}

}  // namespace

std::string json_string_literal(std::string_view text) {
  std::string out;
  base::json::write_string(out, text);
  return out.empty() ? std::string("\"\"") : out;
}

base::Result<std::vector<EmittedMember>> emit_boat_segments(std::string_view boat_key, const BoatColumns& columns,
                                                            const base::json::JsonValue* race_info, uint32_t version) {
  // Rows by window, windows ascending, rows in their stored order within a window.
  const ColumnSlice index = columns.index();
  std::map<int64_t, std::vector<size_t>> windows;
  for (size_t row = 0; row < index.size(); ++row) {
    if (auto start = segment_window_start_ms(index[row] * 1000.0)) windows[*start].push_back(row);
  }
  const std::map<std::string, std::string> stems = channel_stems(columns);

  std::vector<EmittedMember> out;
  bool first_window = true;
  for (const auto& [start, rows] : windows) {
    auto prefix = segment_prefix(boat_key, start);
    if (!prefix.ok()) return std::move(prefix).take_error();

    EmittedMember index_member{*prefix + std::string(kIndexHref), {}};
    index_member.bytes.reserve(4 + rows.size() * 8);
    put_version(index_member.bytes, version);
    for (size_t row : rows) put_value(index_member.bytes, index[row] * 1000.0);
    out.push_back(std::move(index_member));

    std::vector<SegmentColumn> described;
    for (const auto& [name, column] : columns.columns) {
      const std::string& stem = stems.at(name);
      const ColumnSlice values = column.slice();
      const bool f64 = values.type() == ColumnType::Float64;
      EmittedMember member{*prefix + stem + ".dat", {}};
      member.bytes.reserve(4 + rows.size() * (f64 ? 8 : 4));
      put_version(member.bytes, version);
      for (size_t row : rows) {
        const double v = row < values.size() ? values[row] : std::numeric_limits<double>::quiet_NaN();
        if (f64) {
          put_value(member.bytes, v);
        } else {
          put_value(member.bytes, static_cast<float>(v));
        }
      }
      out.push_back(std::move(member));
      described.push_back({name, stem == name ? std::nullopt : std::optional<std::string>(stem + ".dat"), f64});
    }
    out.push_back({*prefix + std::string(kMetadataSuffix),
                   text_bytes(segment_metadata_text(version, rows.size(), std::move(described)))});

    if (race_info != nullptr) {
      const auto window_info = segment_race_info_value(*race_info, static_cast<double>(start),
                                                       static_cast<double>(start) + kSegmentWindowMs, first_window);
      out.push_back({*prefix + std::string(kRaceInfoSuffix), text_bytes(base::json::to_compact(window_info))});
    }
    first_window = false;
  }
  return out;
}

base::Result<std::vector<EmittedMember>> emit_segments_from_store(const LoadedDocument& doc) {
  if (std::holds_alternative<ResidentArchive>(doc.channels)) return base::make_error(std::string(kNoStore));
  if (std::holds_alternative<InlineLogs>(doc.channels)) {
    for (const Boat& boat : doc.document.boats) {
      for (const LogFile& log : boat.log_files) {
        if (!log.index.empty()) return base::make_error(std::string(kNoStore));
      }
    }
    return std::vector<EmittedMember>{};
  }
  const Stored& stored = std::get<Stored>(doc.channels);
  std::vector<EmittedMember> out;
  for (const Boat& boat : doc.document.boats) {
    std::optional<BoatColumns> columns = stored.store->boat(boat.key);
    if (!columns) continue;
    auto race_info = doc.race_info_values.find(boat.key);
    const uint32_t version = boat.bin_cols_metadata_version.value_or(doc.load_stamp);
    auto members = emit_boat_segments(boat.key, *columns,
                                      race_info == doc.race_info_values.end() ? nullptr : &race_info->second, version);
    if (!members.ok()) return members;
    for (EmittedMember& m : *members) out.push_back(std::move(m));
  }
  return out;
}

}  // namespace datasource
