#pragma once
// The data segments of a .tvd3 archive: one boat's samples of one time window under a prefix
// ending in "/", with "_metadata.json", a time index and one value file per channel. A ".dat"
// member starts with the segment's version (big-endian 32-bit), then the values, little-endian.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "datasource/document/channel_index.h"

namespace datasource {

inline constexpr std::string_view kMetadataSuffix = "_metadata.json";
inline constexpr std::string_view kRaceInfoSuffix = "_raceinfo.json";
inline constexpr std::string_view kIndexHref = "_index.dat";
// Index values above this are milliseconds.
inline constexpr double kMillisecondsThreshold = 1e11;

// Prefixes of the members ending in "_metadata.json", in the order given.
std::vector<std::string> segment_prefixes(const std::vector<std::string>& member_names);

// "data/" + key + "/": the start of every prefix of the boat's segments.
std::string boat_segment_folder(std::string_view boat_key);

// Whether the text starts with a date folder "YYYY-MM-DD/": what follows a boat's folder in its
// segments' prefixes, so that key "A" never claims the segments of key "A/B".
bool starts_with_date_folder(std::string_view rest);

// The prefix of a boat's segment for a 4-hour window starting at `window_start_ms`:
// "data/<key>/<YYYY-MM-DD>/<HHMM>Z/full/". A key that cannot be one plain name component
// (empty, ".", "..", holding "/", "\" or a control character) is refused.
base::Result<std::string> segment_prefix(std::string_view boat_key, int64_t window_start_ms);
inline constexpr int64_t kSegmentWindowMs = 14'400'000;
// The start (milliseconds since 1970) of the 4-hour window holding a sample time given in
// milliseconds; none for a time that is not finite. Far-off times saturate.
std::optional<int64_t> segment_window_start_ms(double time_ms);

// A relative member name without its leading "./" pairs.
std::string_view strip_leading_dot_slashes(std::string_view href);

// The member of the index and of a column of a segment.
std::string index_member(std::string_view prefix, const Metadata& metadata);
std::string column_member(std::string_view prefix, const std::string& name, const ColumnMeta& column);
inline bool index_is_f64(const Metadata& metadata) { return metadata.index.dtype != "float32"; }
inline bool column_is_f64(const ColumnMeta& column) { return column.dtype == "float64"; }

// The payload of a ".dat" member whose size fits the row count exactly.
base::Result<std::span<const uint8_t>> check_dat_prefix(std::span<const uint8_t> bytes, bool is_f64,
                                                        uint32_t version, uint64_t rows);
// All values of a ".dat" member, widened to 64 bits.
base::Result<std::vector<double>> decode_dat_payload(std::span<const uint8_t> bytes, bool is_f64, uint32_t version);

// Divides every time by 1000 when the first is above 1e11 (milliseconds).
void index_to_seconds(std::vector<double>& times);

// The writer's forms: a ".dat" member, and the compact "_metadata.json" text with the
// channels in ascending name order ({"Heel":{},"Lat":{"dtype":"float64"}}).
std::vector<uint8_t> encode_dat_f64(uint32_t version, std::span<const double> values);
std::vector<uint8_t> encode_dat_f32(uint32_t version, std::span<const float> values);
std::string segment_metadata_text(uint32_t version, uint64_t rows,
                                  const std::vector<std::pair<std::string, bool>>& channels_f64);
// A channel of a segment's metadata: its ".dat" member when that is not the name's own, and
// whether it is stored 64-bit.
struct SegmentColumn {
  std::string name;
  std::optional<std::string> href;
  bool f64 = false;
};
std::string segment_metadata_text(uint32_t version, uint64_t rows, std::vector<SegmentColumn> columns);

}  // namespace datasource
