#pragma once
// The box structure of ISO base media files (MP4 and QuickTime .mov): the top-level scan of a
// file, the walk over boxes held in memory, the path from a `trak` box to its media
// description and sample table, and the list of a track's samples.
//
// Malformed data never raises an error: a bad header ends the walk that met it, every read is
// bounded by its box, counts are clamped to what a box holds and sums saturate. In-memory
// results borrow the caller's bytes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "datasource/media/bytes.h"

namespace datasource {

// The largest `moov` payload read into memory; a larger one is refused as an error.
inline constexpr std::uint64_t kMaxMoovBytes = 512ull << 20;
// The most samples a track with one uniform sample size lists, whatever the file's size.
inline constexpr std::uint32_t kMaxUniformSamples = 4'000'000;

struct Box {
  FourCC type;
  ByteView payload;
};

// Walks the boxes of a buffer from its start: each box must hold its header, must not overflow
// and must end inside the buffer; the first bad header ends the walk. A size of 0 ends it too.
class BoxWalker {
 public:
  explicit BoxWalker(ByteView bytes) : bytes_(bytes) {}
  std::optional<Box> next();

 private:
  std::optional<Box> end();
  ByteView bytes_;
  std::size_t pos_ = 0;
};

// The payload of the first child of that type, searched from the start of `parent`.
std::optional<ByteView> find_box(ByteView parent, FourCC type);

struct MoovData {
  Bytes moov;                          // payload of the first top-level `moov`
  std::vector<FourCC> top_level_types;  // every top-level box in file order, `moov` included
  std::uint64_t file_size = 0;          // bytes of the whole file
};

// Scans the top-level boxes of a file and reads the first `moov` payload. Errors: "open {}: {}"
// (also for anything that is not a regular file), the system's text of a failed read,
// "{path}: moov box is larger than 512 MiB", "{path}: file ends inside the moov box" (the file
// shrank while it was read) and "no moov box found (not an MP4?)".
base::Result<MoovData> read_moov(const std::filesystem::path& path);

// At most `limit` bytes from the start of the payload of the first top-level box of that type;
// empty when there is none or on any error.
Bytes read_top_level_box(const std::filesystem::path& path, FourCC type, std::uint64_t limit);

// The last `count` bytes of the file (all of it when shorter); empty when it cannot be read.
Bytes read_file_tail(const std::filesystem::path& path, std::uint64_t count);

// The payload reached by taking, at each level, the first child of the next type. An empty path
// gives the bytes unchanged.
std::optional<ByteView> descend_box_path(ByteView bytes, std::span<const FourCC> path);
std::optional<ByteView> descend_box_path(ByteView bytes, std::initializer_list<FourCC> path);

// The bytes themselves when their direct children include both `keys` and `ilst`: tells a
// QuickTime `meta` payload from one that starts with a version and flags.
std::optional<ByteView> check_quicktime_meta(ByteView bytes);

struct TrackMedia {
  std::string handler_name;
  FourCC handler_type;
  FourCC sample_entry_type;
  std::uint32_t timescale = 0;
  ByteView sample_table;  // payload of `stbl`
};

std::optional<TrackMedia> track_media_box(ByteView trak);

struct SampleTable {
  ByteView chunk_offsets;  // entries of `stco` (4 bytes each) or `co64` (8 bytes each)
  bool offsets_64 = false;
  std::uint32_t chunk_count = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sample_to_chunk;  // (first_chunk, samples_per_chunk)
  ByteView time_to_sample;  // `stts` entries, 8 bytes each
  std::uint32_t time_entry_count = 0;
  std::uint32_t uniform_size = 0;  // 0: sizes come from `sample_sizes`
  ByteView sample_sizes;           // `stsz` entries, 4 bytes each
  std::uint32_t sample_count = 0;

  std::uint64_t chunk_offset(std::uint32_t index) const;
};

// The sample table of a `stbl` payload in a file of `file_bytes` bytes. Real samples do not
// overlap, so a table of one uniform size lists no more samples than the file can hold.
std::optional<SampleTable> read_sample_table(ByteView stbl, std::uint64_t file_bytes);

struct TrackSample {
  std::uint64_t offset = 0;  // absolute file offset
  std::uint32_t size = 0;
  std::uint64_t time = 0;  // decode time in media timescale units

  friend bool operator==(const TrackSample&, const TrackSample&) = default;
};

struct TrackSamples {
  std::string handler_name;
  FourCC handler_type;
  FourCC sample_entry_type;
  std::uint32_t timescale = 0;
  std::vector<TrackSample> samples;  // in chunk order
};

// The samples of a track in a file of `file_bytes` bytes.
std::optional<TrackSamples> track_samples(ByteView trak, std::uint64_t file_bytes);
// The number of samples `track_samples` would list, without building the list.
std::optional<std::uint32_t> track_sample_count(ByteView trak, std::uint64_t file_bytes);

}  // namespace datasource
