/*
 * Builds and checks the names and bytes of a .tvd3 archive's data segments. On the name side,
 * segment_prefixes finds segments by their metadata member and segment_prefix composes a boat's
 * window prefix. index_member and column_member join a prefix with the relative href taken from
 * metadata. On the byte side, each .dat member is a 4-byte big-endian version followed by raw
 * values. check_dat_prefix and decode_dat_payload compare that version with the metadata before
 * touching the values, and encode_dat_f64/f32 write the same layout. segment_metadata_text writes
 * the matching metadata JSON.
 */
#include "datasource/segments/segment_format.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "base/json/value.h"
#include "base/json/writer.h"
#include "base/time/civil.h"

namespace datasource {

std::vector<std::string> segment_prefixes(const std::vector<std::string>& member_names) {
  std::vector<std::string> out;
  for (const std::string& name : member_names) {
    if (name.size() >= kMetadataSuffix.size() && name.ends_with(kMetadataSuffix)) {
      // The prefix keeps its trailing separator, so "x/_metadata.json" yields "x/"; a name that is
      // exactly the suffix yields an empty prefix.
      out.push_back(name.substr(0, name.size() - kMetadataSuffix.size()));
    }
  }
  return out;
}

std::string boat_segment_folder(std::string_view boat_key) { return fmt::format("data/{}/", boat_key); }

bool starts_with_date_folder(std::string_view rest) {
  // Only fixed positions are checked: 4 and 7 must be '-', 10 must be '/', and the other eight
  // must be digits. Month and day ranges are not checked, so "9999-99-99/" passes.
  if (rest.size() < 11 || rest[10] != '/' || rest[4] != '-' || rest[7] != '-') return false;
  for (size_t k : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (rest[k] < '0' || rest[k] > '9') return false;
  }
  return true;
}

base::Result<std::string> segment_prefix(std::string_view boat_key, int64_t window_start_ms) {
  // The key must be usable as a single path component under "data/".
  bool plain = !boat_key.empty() && boat_key != "." && boat_key != "..";
  for (unsigned char c : boat_key) {
    // Bytes are compared as unsigned char, so bytes of 0x80 and above (UTF-8) pass; only slashes,
    // control characters and DEL are refused.
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) plain = false;
  }
  if (!plain) {
    return base::make_error(fmt::format("boat key \"{}\" cannot name a data segment", boat_key));
  }
  // Floor division keeps times before 1970 in the right day. For -1 ms, seconds is -1, the day is
  // -1 and second_of_day is 86399, which prints as 2359Z of the previous day.
  int64_t seconds = base::floor_div(window_start_ms, 1000);
  int64_t second_of_day = base::floor_mod(seconds, 86400);
  base::CivilDate date = base::civil_from_days(base::floor_div(seconds, 86400));
  // For a start given by segment_window_start_ms (a multiple of 4 hours since 1970), the time
  // folder is always one of 0000Z, 0400Z, … 2000Z; for 14,400,000 ms it is 0400Z.
  return fmt::format("data/{}/{:04}-{:02}-{:02}/{:02}{:02}Z/full/", boat_key, date.year, date.month, date.day, second_of_day / 3600,
                     (second_of_day % 3600) / 60);
}

std::optional<int64_t> segment_window_start_ms(double time_ms) {
  if (!std::isfinite(time_ms)) return std::nullopt;
  // Integer division truncates toward zero, so multiplying either bound by kSegmentWindowMs again
  // stays within int64.
  constexpr int64_t kMinWindow = INT64_MIN / kSegmentWindowMs;
  constexpr int64_t kMaxWindow = INT64_MAX / kSegmentWindowMs;
  // For example, 20,000,000 ms floors to window 1, giving 14,400,000; -1 ms floors to window -1,
  // giving -14,400,000.
  const double window = std::floor(time_ms / static_cast<double>(kSegmentWindowMs));
  // Clamping before the cast keeps the double-to-int64 conversion and the multiplication in range
  // for times far off.
  if (window <= static_cast<double>(kMinWindow)) return kMinWindow * kSegmentWindowMs;
  if (window >= static_cast<double>(kMaxWindow)) return kMaxWindow * kSegmentWindowMs;
  return static_cast<int64_t>(window) * kSegmentWindowMs;
}

std::string_view strip_leading_dot_slashes(std::string_view href) {
  while (href.starts_with("./")) href.remove_prefix(2);
  return href;
}

std::string index_member(std::string_view prefix, const Metadata& metadata) {
  return std::string(prefix) + std::string(strip_leading_dot_slashes(metadata.index.href));
}

std::string column_member(std::string_view prefix, const std::string& name, const ColumnMeta& column) {
  // Without an href the column file is the name plus ".dat" under the prefix: prefix "p/" and
  // column "Heel" give "p/Heel.dat".
  std::string relative = column.href ? *column.href : name + ".dat";
  return std::string(prefix) + std::string(strip_leading_dot_slashes(relative));
}

namespace {

base::Status check_version(std::span<const uint8_t> bytes, uint32_t version) {
  if (bytes.size() < 4) return base::make_error("dat file shorter than version prefix");
  // The stored version is big-endian: bytes 00 00 00 03 read as 3.
  uint32_t stored = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
  if (stored != version) return base::make_error(fmt::format("version mismatch: dat={} metadata={}", stored, version));
  return {};
}

void put_version(std::vector<uint8_t>& out, uint32_t version) {
  out.push_back(static_cast<uint8_t>(version >> 24));
  out.push_back(static_cast<uint8_t>(version >> 16));
  out.push_back(static_cast<uint8_t>(version >> 8));
  out.push_back(static_cast<uint8_t>(version));
}

}  // namespace

base::Result<std::span<const uint8_t>> check_dat_prefix(std::span<const uint8_t> bytes, bool is_f64, uint32_t version,
                                                        uint64_t rows) {
  if (auto s = check_version(bytes, version); !s.ok()) return std::move(s).take_error();
  uint64_t size = is_f64 ? 8 : 4;
  // check_version has already required at least 4 bytes, so this subtraction cannot wrap.
  uint64_t payload = bytes.size() - 4;
  // rows comes from metadata: compare without overflowing.
  if (rows <= payload / size && payload == rows * size) return bytes.subspan(4);
  return base::make_error(fmt::format("payload is {} bytes, metadata says {} x {} = {}", payload, rows, size,
                                      static_cast<unsigned __int128>(rows) * size));
}

base::Result<std::vector<double>> decode_dat_payload(std::span<const uint8_t> bytes, bool is_f64, uint32_t version) {
  if (auto s = check_version(bytes, version); !s.ok()) return std::move(s).take_error();
  // This is safe because check_version guaranteed the 4-byte prefix.
  std::span<const uint8_t> payload = bytes.subspan(4);
  std::vector<double> values;
  if (is_f64) {
    // A ragged length is refused rather than having its trailing bytes dropped.
    if (payload.size() % 8 != 0) return base::make_error("f64 payload not multiple of 8");
    values.resize(payload.size() / 8);
    // An empty column has no buffer to copy into, and memcpy must not be given a null one.
    if (!payload.empty()) std::memcpy(values.data(), payload.data(), payload.size());
  } else {
    if (payload.size() % 4 != 0) return base::make_error("f32 payload not multiple of 4");
    values.resize(payload.size() / 4);
    for (size_t k = 0; k < values.size(); ++k) {
      float f;
      // Copying into a float avoids a misaligned read; the bytes are taken in host order.
      std::memcpy(&f, payload.data() + 4 * k, 4);
      values[k] = static_cast<double>(f);
    }
  }
  return values;
}

void index_to_seconds(std::vector<double>& times) {
  // Only the first value decides, and the whole index is divided or none of it is: a first value
  // of 1.7e12 makes every entry seconds.
  if (!times.empty() && times.front() > kMillisecondsThreshold) {
    for (double& t : times) t /= 1000.0;
  }
}

std::vector<uint8_t> encode_dat_f64(uint32_t version, std::span<const double> values) {
  std::vector<uint8_t> out;
  out.reserve(4 + values.size() * 8);
  put_version(out, version);
  // The values' in-memory bytes follow the version directly; reserve matches the exact final size.
  const auto* p = reinterpret_cast<const uint8_t*>(values.data());
  out.insert(out.end(), p, p + values.size() * 8);
  return out;
}

std::vector<uint8_t> encode_dat_f32(uint32_t version, std::span<const float> values) {
  std::vector<uint8_t> out;
  out.reserve(4 + values.size() * 4);
  put_version(out, version);
  const auto* p = reinterpret_cast<const uint8_t*>(values.data());
  out.insert(out.end(), p, p + values.size() * 4);
  return out;
}

std::string segment_metadata_text(uint32_t version, uint64_t rows,
                                  const std::vector<std::pair<std::string, bool>>& channels_f64) {
  std::vector<SegmentColumn> columns;
  // Pairs become columns without their own href, so each is stored under its name plus ".dat".
  for (const auto& [name, is_f64] : channels_f64) columns.push_back({name, std::nullopt, is_f64});
  return segment_metadata_text(version, rows, std::move(columns));
}

std::string segment_metadata_text(uint32_t version, uint64_t rows, std::vector<SegmentColumn> columns) {
  using base::json::JsonObject;
  // Sorting by name makes the text independent of the order the channels were given in.
  std::sort(columns.begin(), columns.end(),
            [](const SegmentColumn& a, const SegmentColumn& b) { return a.name < b.name; });
  JsonObject entries;
  for (SegmentColumn& c : columns) {
    JsonObject column;
    // "href" is written only for a column with its own member, and "dtype" only for 64-bit ones. A
    // 32-bit column is written as {}, which column_is_f64 reads as not float64.
    if (c.href) column.set("href", std::move(*c.href));
    if (c.f64) column.set("dtype", "float64");
    entries.set(c.name, std::move(column));
  }
  JsonObject index;
  // The index always points at kIndexHref, and no dtype is written for it.
  index.set("href", std::string(kIndexHref));
  JsonObject root;
  root.set("version", version);
  root.set("length", rows);
  root.set("columns", std::move(entries));
  root.set("index", std::move(index));
  return base::json::to_compact(base::json::JsonValue(std::move(root)));
}

}  // namespace datasource
