#include "datasource/segments/extract.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "base/json/parse.h"
#include "base/json/value_heap.h"
#include "datasource/colstore/column_writer.h"
#include "datasource/document/document.h"
#include "datasource/document/race_info_values.h"
#include "datasource/segments/race_info_budget.h"
#include "datasource/segments/segment_format.h"
#include "datasource/segments/segment_reader.h"

namespace datasource {

std::vector<std::string> boat_segments(const std::vector<std::string>& prefixes, std::string_view boat_key) {
  std::string folder = boat_segment_folder(boat_key);
  std::vector<std::string> out;
  // The prefixes are sorted, so those in the boat's folder stand together from the first one not
  // before the folder's name: a document of many boats costs a search per boat, not a pass.
  for (auto it = std::lower_bound(prefixes.begin(), prefixes.end(), folder);
       it != prefixes.end() && it->starts_with(folder); ++it) {
    if (starts_with_date_folder(std::string_view(*it).substr(folder.size()))) out.push_back(*it);
  }
  return out;
}

namespace {

// A segment's metadata and where its index starts. The index itself is read again when it is
// written: holding every segment's index until then would cost as much memory as the boat's
// whole time index.
struct Segment {
  Metadata metadata;
  std::string prefix;
  double first_time = std::numeric_limits<double>::max();  // none for an empty index
};

// Race information of the boat's segments: unreadable or malformed members are passed over. The
// members read and the values merged from them draw on the document's one budget for its race
// information: past it the extraction fails, and the document is read from its archive, which
// keeps the members as they are.
base::Status gather_race_info(const ZipArchive& archive, const std::string& key,
                              const std::vector<std::string>& segments, SegmentRaceInfoBudget& budget,
                              ExtractedSegments& out) {
  RaceInfo typed;
  std::vector<base::json::JsonValue> parsed;
  for (const std::string& prefix : segments) {
    auto bytes = budget.read_member(archive, prefix);
    if (!bytes) continue;
    // As document.json: dense arrays stay packed.
    auto value = base::json::parse_json_value(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
        base::json::JsonPacking::DenseArrays);
    if (!value.ok()) continue;
    if (value->is_array() || value->is_object()) {
      auto info = base::json::from_json_value<RaceInfo>(*value, &budget.records());
      if (info.ok()) {
        typed.append_new(*info);
      } else if (budget.records().exceeded()) {
        return budget.refusal(key);
      }
    }
    parsed.push_back(std::move(*value));
  }
  out.race_info.insert_or_assign(key, std::move(typed));
  std::vector<const base::json::JsonValue*> pointers;
  for (const auto& v : parsed) {
    if (!budget.records().take(base::json::value_heap(v))) return budget.refusal(key);
    pointers.push_back(&v);
  }
  auto merged = merge_race_info_values(pointers, budget.records());
  if (!merged.ok()) return budget.refusal(key);
  if (*merged) out.race_info_values.insert_or_assign(key, std::move(**merged));
  return {};
}

// Reads a boat's segments, ordered by their first time (stable: equal times keep prefix order).
base::Result<std::vector<Segment>> read_segment_heads(const ZipArchive& archive,
                                                      const std::vector<std::string>& prefixes) {
  std::vector<Segment> segments;
  for (const std::string& prefix : prefixes) {
    auto head = read_segment_head(archive, prefix);
    if (!head.ok()) return std::move(head).take_error();
    Segment segment{std::move(head->metadata), prefix};
    if (!head->index.empty()) segment.first_time = head->index.front();
    segments.push_back(std::move(segment));
  }
  std::stable_sort(segments.begin(), segments.end(),
                   [](const Segment& a, const Segment& b) { return a.first_time < b.first_time; });
  return segments;
}

struct Counters {
  uint64_t payloads_written = 0, values_written = 0, payloads_promised = 0, values_promised = 0;
};

base::Status write_channel(ColumnWriter& writer, const ZipArchive& archive, const std::vector<Segment>& segments,
                           const std::string& name, bool union_f64, Counters& counters) {
  if (auto begun = writer.begin_column(name); !begun.ok()) return std::move(begun).take_error();
  for (const Segment& segment : segments) {
    auto it = segment.metadata.columns.find(name);
    if (it == segment.metadata.columns.end()) {
      if (auto s = writer.write_missing(segment.metadata.length); !s.ok()) return s;
      continue;
    }
    std::string member = column_member(segment.prefix, name, it->second);
    auto bytes = read_zip_entry(archive, member);
    if (!bytes.ok()) return std::move(bytes).take_error();
    bool segment_f64 = column_is_f64(it->second);
    auto payload = check_dat_prefix(*bytes, segment_f64, segment.metadata.version, segment.metadata.length);
    if (!payload.ok()) return base::make_error(fmt::format("{}: {}", member, payload.error()));
    if (segment_f64 == union_f64) {
      if (auto s = writer.write_chunk(*payload); !s.ok()) return s;
    } else {
      // The channel is 64-bit elsewhere: widen this segment's 32-bit values.
      std::vector<double> wide(payload->size() / 4);
      for (size_t k = 0; k < wide.size(); ++k) {
        float f;
        std::memcpy(&f, payload->data() + 4 * k, 4);
        wide[k] = f;
      }
      auto s = writer.write_chunk({reinterpret_cast<const uint8_t*>(wide.data()), wide.size() * 8});
      if (!s.ok()) return s;
    }
    counters.payloads_written += 1;
    counters.values_written += segment.metadata.length;
  }
  return writer.end_column();
}

uint64_t total_rows(const std::vector<Segment>& segments) {
  uint64_t rows = 0;
  for (const Segment& s : segments) rows += s.metadata.length;
  return rows;
}

base::Result<WrittenBoat> write_boat(const ZipArchive& archive, const std::string& key,
                                   const std::vector<Segment>& segments,
                                   const std::filesystem::path& folder, uint32_t file_number) {
  const uint64_t rows = total_rows(segments);
  // Channel union in name order; a channel any segment declares 64-bit is stored 64-bit.
  std::map<std::string, bool> channels;
  Counters counters;
  for (const Segment& s : segments) {
    for (const auto& [name, column] : s.metadata.columns) {
      auto [it, fresh] = channels.emplace(name, column_is_f64(column));
      if (!fresh && column_is_f64(column)) it->second = true;
      counters.payloads_promised += 1;
      counters.values_promised += s.metadata.length;
    }
  }
  std::vector<std::pair<std::string, bool>> planned(channels.begin(), channels.end());
  auto writer = ColumnWriter::create(folder, file_number, key, plan_columns(rows, planned));
  if (!writer.ok()) return std::move(writer).take_error();
  for (const Segment& s : segments) {
    auto head = read_segment_head(archive, s.prefix);
    if (!head.ok()) return std::move(head).take_error();
    if (auto written = writer->write_index_part(head->index); !written.ok()) return std::move(written).take_error();
  }
  for (const auto& [name, is_f64] : channels) {
    if (auto s = write_channel(*writer, archive, segments, name, is_f64, counters); !s.ok()) {
      return std::move(s).take_error();
    }
  }
  if (counters.payloads_written != counters.payloads_promised || counters.values_written != counters.values_promised) {
    return base::make_error(fmt::format("boat {}: wrote {} payloads / {} values, metadata promised {} / {}", key,
                                        counters.payloads_written, counters.values_written,
                                        counters.payloads_promised, counters.values_promised));
  }
  return std::move(*writer).finish();
}

}  // namespace

base::Result<ExtractedSegments> extract_data_segments(const ZipArchive& archive, const std::vector<Boat>& boats,
                                                      const std::vector<std::string>& prefixes,
                                                      const std::filesystem::path& store_folder) {
  ExtractedSegments out;
  SegmentRaceInfoBudget race_info_budget;
  std::vector<WrittenBoat> entries;
  uint32_t file_number = 0;
  for (const Boat& boat : boats) {
    std::vector<std::string> segments = boat_segments(prefixes, boat.key);
    if (segments.empty()) continue;
    if (auto gathered = gather_race_info(archive, boat.key, segments, race_info_budget, out); !gathered.ok()) {
      return std::move(gathered).take_error();
    }
    auto heads = read_segment_heads(archive, segments);
    if (!heads.ok()) return std::move(heads).take_error();
    // Only empty segments: no file, like a boat without segments (its race information stays).
    if (total_rows(*heads) == 0) continue;
    auto entry = write_boat(archive, boat.key, *heads, store_folder, file_number);
    // The boat's members were read once: their pages need not stay in this process's resident
    // memory while the next boat's are read.
    if (archive.mapping) archive.mapping->release(archive.contents());
    if (!entry.ok()) return std::move(entry).take_error();
    entries.push_back(std::move(*entry));
    ++file_number;
  }
  if (entries.empty()) return base::make_error("no boat carries data segments");
  if (auto s = write_store_index(store_folder, entries); !s.ok()) return std::move(s).take_error();
  auto store = open_column_store(store_folder);
  if (!store.ok()) return std::move(store).take_error();
  out.store = std::move(*store);
  return out;
}

}  // namespace datasource
