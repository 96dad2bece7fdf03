/*
 * Parses ISO base media boxes, both from a file on disk and from memory, and turns a track's
 * sample table into a list of samples. The file functions scan top-level boxes with positioned
 * reads through RegularFile and load only the box they are asked for; the bytes of read_moov then
 * feed the in-memory functions, whose results are views into them. track_samples and
 * track_sample_count share one path: track_media_box finds the stbl, read_sample_table clamps its
 * counts, and walk_samples combines chunk offsets, samples-per-chunk runs, sizes and decode times
 * into TrackSample values.
 */
#include "datasource/media/isobmff.h"

#include <algorithm>
#include <numeric>

#include <fmt/format.h>

#include "datasource/media/regular_file.h"
#include "datasource/media/text.h"

namespace datasource {

std::optional<Box> BoxWalker::next() {
  // pos_ is at most bytes_.size(), because next advances only by a checked size and end sets it to
  // the size, so the subtraction cannot wrap.
  const std::size_t remaining = bytes_.size() - pos_;
  if (remaining < 8) return std::nullopt;
  std::uint64_t size = *read_u32(bytes_, pos_);
  const FourCC type = FourCC::at(bytes_.data() + pos_ + 4);
  std::size_t header = 8;
  if (size == 1) {
    // A 64-bit size that is cut short counts as a bad header, so the walk ends instead of stopping
    // at this position.
    if (remaining < 16) return end();
    size = *read_u64(bytes_, pos_ + 8);
    header = 16;
  }
  // Size 0 (to the end of the file) is not honoured in memory: it is below any header length.
  if (size < header || size > remaining) return end();
  // size is at most remaining here, so the casts lose nothing; e.g. size 24 with an 8-byte header
  // yields a 16-byte payload.
  Box box{type, bytes_.subspan(pos_ + header, static_cast<std::size_t>(size) - header)};
  pos_ += static_cast<std::size_t>(size);
  return box;
}

std::optional<Box> BoxWalker::end() {
  // Jumping to the end makes every later call to next return nothing, so one bad header stops the
  // walk for good.
  pos_ = bytes_.size();
  return std::nullopt;
}

std::optional<ByteView> find_box(ByteView parent, FourCC type) {
  BoxWalker walker(parent);
  while (auto box = walker.next())
    if (box->type == type) return box->payload;
  return std::nullopt;
}

std::optional<ByteView> descend_box_path(ByteView bytes, std::span<const FourCC> path) {
  for (const FourCC& type : path) {
    auto child = find_box(bytes, type);
    if (!child) return std::nullopt;
    // Each step narrows to the child's payload, so each later type is searched only inside the box
    // found before it.
    bytes = *child;
  }
  return bytes;
}

std::optional<ByteView> descend_box_path(ByteView bytes, std::initializer_list<FourCC> path) {
  return descend_box_path(bytes, std::span<const FourCC>(path.begin(), path.size()));
}

std::optional<ByteView> check_quicktime_meta(ByteView bytes) {
  bool keys = false, ilst = false;
  BoxWalker walker(bytes);
  while (auto box = walker.next()) {
    // Only direct children are checked, and the walk stops at the first malformed box, so a keys
    // or ilst after it is not seen.
    keys = keys || box->type == FourCC("keys");
    ilst = ilst || box->type == FourCC("ilst");
  }
  if (keys && ilst) return bytes;
  return std::nullopt;
}

namespace {

// One step of the top-level scan: the box at `pos`, or nothing when the scan ends there.
struct TopBox {
  FourCC type;
  std::uint64_t payload_offset = 0;
  std::uint64_t payload_size = 0;
  std::uint64_t end = 0;
};

std::optional<TopBox> top_level_box_at(const RegularFile& file, std::uint64_t pos) {
  const std::uint64_t length = file.size();
  // length < 8 is excluded first so that length - 8 cannot wrap.
  if (length < 8 || pos > length - 8) return std::nullopt;
  // Room for a 16-byte header; only the first 8 bytes are read unless the size field is 1.
  std::uint8_t head[16];
  auto got = file.read_at(pos, head, 8);
  if (!got || *got < 8) return std::nullopt;
  std::uint64_t size = *read_u32(ByteView(head, 8), 0);
  std::uint64_t header = 8;
  if (size == 0) {
    // On disk a size of 0 means the box runs to the end of the file, unlike in the in-memory
    // walker.
    size = length - pos;
  } else if (size == 1) {
    auto more = file.read_at(pos + 8, head + 8, 8);
    if (!more || *more < 8) return std::nullopt;
    size = *read_u64(ByteView(head, 16), 8);
    header = 16;
  }
  // A size below its header would not move the scan forward, and one past the file cannot be read;
  // either ends the scan.
  if (size < header || size > length - pos) return std::nullopt;
  return TopBox{FourCC::at(head + 4), pos + header, size - header, pos + size};
}

}  // namespace

base::Result<MoovData> read_moov(const std::filesystem::path& path) {
  auto file = RegularFile::open(path);
  if (!file) return std::move(file).take_error();
  MoovData data;
  data.file_size = file->size();
  bool found = false;
  std::uint64_t pos = 0;
  while (auto box = top_level_box_at(*file, pos)) {
    // Every box is recorded, including those after moov, so the scan runs on to the last readable
    // box.
    data.top_level_types.push_back(box->type);
    // Only the first moov is read; any later one is listed and skipped.
    if (!found && box->type == FourCC("moov")) {
      if (box->payload_size > kMaxMoovBytes)
        return base::make_error(fmt::format("{}: moov box is larger than 512 MiB", path.string()));
      // The 512 MiB cap checked above keeps this cast to size_t from truncating.
      data.moov.resize(static_cast<std::size_t>(box->payload_size));
      auto got = file->read_at(box->payload_offset, data.moov.data(), data.moov.size());
      if (!got) return std::move(got).take_error();
      // A short read means the file is now shorter than it was when the scan began.
      if (*got < data.moov.size()) return base::make_error(fmt::format("{}: file ends inside the moov box", path.string()));
      found = true;
    }
    // box->end is pos plus a size of at least the header, so every step moves strictly forward.
    pos = box->end;
  }
  if (!found) return base::make_error("no moov box found (not an MP4?)");
  return data;
}

Bytes read_top_level_box(const std::filesystem::path& path, FourCC type, std::uint64_t limit) {
  auto file = RegularFile::open(path);
  if (!file) return {};
  std::uint64_t pos = 0;
  while (auto box = top_level_box_at(*file, pos)) {
    if (box->type == type) {
      // The size is capped before allocating, so a huge box read with a small limit allocates only
      // limit bytes.
      Bytes bytes(static_cast<std::size_t>(std::min(limit, box->payload_size)));
      auto got = file->read_at(box->payload_offset, bytes.data(), bytes.size());
      if (!got) return {};
      // A short read is kept: the result shrinks to the bytes actually read.
      bytes.resize(*got);
      return bytes;
    }
    pos = box->end;
  }
  return {};
}

Bytes read_file_tail(const std::filesystem::path& path, std::uint64_t count) {
  auto file = RegularFile::open(path);
  if (!file) return {};
  const std::uint64_t length = file->size();
  // e.g. a 100-byte file with count 30 starts at 70; with count 500 it starts at 0 and returns all
  // 100 bytes.
  const std::uint64_t start = length >= count ? length - count : 0;
  Bytes bytes(static_cast<std::size_t>(length - start));
  std::size_t have = 0;
  while (have < bytes.size()) {
    auto got = file->read_at(start + have, bytes.data() + have, bytes.size() - have);
    if (!got || *got == 0) break;  // a read error keeps what was read before it
    have += *got;
  }
  bytes.resize(have);
  return bytes;
}

std::optional<TrackMedia> track_media_box(ByteView trak) {
  auto mdia = find_box(trak, "mdia");
  if (!mdia) return std::nullopt;
  auto hdlr = find_box(*mdia, "hdlr");
  // The hdlr payload has version and flags, 4 predefined bytes, the handler type at 8, then 12
  // reserved bytes, with the name from 24 on.
  if (!hdlr || hdlr->size() < 12) return std::nullopt;
  TrackMedia media;
  media.handler_type = FourCC::at(hdlr->data() + 8);
  media.handler_name = trim_nuls_and_space(utf8_lossy(tail_from(*hdlr, 24)));

  auto mdhd = find_box(*mdia, "mdhd");
  if (!mdhd || mdhd->empty()) return std::nullopt;
  // Version 1 stores 64-bit creation and modification times, which moves the timescale from offset
  // 12 to 20; any other version is refused.
  const std::uint8_t version = (*mdhd)[0];
  std::optional<std::uint32_t> timescale;
  if (version == 1 && mdhd->size() >= 24) timescale = read_u32(*mdhd, 20);
  else if (version == 0 && mdhd->size() >= 16) timescale = read_u32(*mdhd, 12);
  if (!timescale) return std::nullopt;
  media.timescale = *timescale;

  auto stbl = descend_box_path(*mdia, {"minf", "stbl"});
  if (!stbl) return std::nullopt;
  auto stsd = find_box(*stbl, "stsd");
  if (!stsd || stsd->size() < 16) return std::nullopt;
  // The stsd payload holds version and flags, an entry count, then the first entry's 4-byte size
  // and, at 12, its type; only that first type is kept.
  media.sample_entry_type = FourCC::at(stsd->data() + 12);
  media.sample_table = *stbl;
  return media;
}

std::uint64_t SampleTable::chunk_offset(std::uint32_t index) const {
  // Does no bound check of its own: callers keep index below chunk_count, which usable_entries
  // clamped to the bytes held.
  return offsets_64 ? *read_u64(chunk_offsets, std::size_t{index} * 8) : *read_u32(chunk_offsets, std::size_t{index} * 4);
}

namespace {

// Entries of a table that starts at `first` in a full box's payload, clamped to the count the
// box declares at offset 4 and to what its bytes hold.
std::uint32_t usable_entries(ByteView payload, std::size_t first, std::size_t entry_size) {
  // Callers have checked that the box holds at least first bytes. e.g. a 24-byte stco payload
  // declaring 10 entries holds (24 - 8) / 4 = 4, so 4 are used.
  const std::uint64_t held = (payload.size() - first) / entry_size;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(held, *read_u32(payload, 4)));
}

}  // namespace

std::optional<SampleTable> read_sample_table(ByteView stbl, std::uint64_t file_bytes) {
  SampleTable table;

  auto stsz = find_box(stbl, "stsz");
  if (!stsz || stsz->size() < 12) return std::nullopt;
  // The stsz payload holds version and flags, the uniform sample size at 4 and the sample count at
  // 8; a non-zero uniform size means the table lists no per-sample sizes.
  table.uniform_size = *read_u32(*stsz, 4);
  const std::uint32_t declared = *read_u32(*stsz, 8);
  if (table.uniform_size != 0) {
    // e.g. a uniform size of 1000 in a 5,000,000-byte file allows at most 5000 samples, however
    // large the declared count.
    const std::uint64_t held = file_bytes / table.uniform_size;
    table.sample_count = static_cast<std::uint32_t>(std::min<std::uint64_t>({declared, kMaxUniformSamples, held}));
  } else {
    table.sample_sizes = stsz->subspan(12);
    // Only whole 4-byte entries that are present count, so indexing sample_sizes below
    // sample_count stays inside the box.
    table.sample_count = static_cast<std::uint32_t>(std::min<std::uint64_t>(declared, table.sample_sizes.size() / 4));
  }

  auto stts = find_box(stbl, "stts");
  if (!stts || stts->size() < 8) return std::nullopt;
  // stts entries are (sample count, sample delta) pairs of 4 bytes each.
  table.time_entry_count = usable_entries(*stts, 8, 8);
  table.time_to_sample = stts->subspan(8);

  // stco is used when both boxes are present; co64 is consulted only without it.
  if (auto stco = find_box(stbl, "stco")) {
    if (stco->size() < 8) return std::nullopt;
    table.chunk_count = usable_entries(*stco, 8, 4);
    table.chunk_offsets = stco->subspan(8);
  } else if (auto co64 = find_box(stbl, "co64")) {
    if (co64->size() < 8) return std::nullopt;
    table.chunk_count = usable_entries(*co64, 8, 8);
    table.chunk_offsets = co64->subspan(8);
    table.offsets_64 = true;
  } else {
    return std::nullopt;
  }

  auto stsc = find_box(stbl, "stsc");
  if (!stsc || stsc->size() < 8) return std::nullopt;
  // stsc entries are 12 bytes: first chunk, samples per chunk and a description index, which is
  // not read here.
  const std::uint32_t pairs = usable_entries(*stsc, 8, 12);
  table.sample_to_chunk.reserve(pairs);
  for (std::uint32_t i = 0; i < pairs; ++i)
    table.sample_to_chunk.emplace_back(*read_u32(*stsc, 8 + 12 * std::size_t{i}),
                                       *read_u32(*stsc, 12 + 12 * std::size_t{i}));
  return table;
}

namespace {

// Decode times in sample order, read from `stts` as the walk goes.
class DecodeTimes {
 public:
  // Calling advance here skips leading zero-count entries, so the first call to next starts on a
  // real run.
  explicit DecodeTimes(const SampleTable& table) : table_(table) { advance(); }

  // The time of the next sample, or 0 once the table is used up.
  std::uint64_t next() {
    // Samples beyond the stts entries are still walked; they all get time 0.
    if (entry_ >= table_.time_entry_count) return 0;
    const std::uint64_t time = time_;
    // Saturates rather than wraps, so a huge delta pins the time at the maximum instead of jumping
    // back to small values.
    time_ = saturating_add(time_, delta_);
    // e.g. entries (3, 10) and (2, 20) give times 0, 10, 20, 30 and 50; left_ is non-zero here
    // because advance stops only on a non-zero count or past the last entry.
    if (--left_ == 0) {
      ++entry_;
      advance();
    }
    return time;
  }

 private:
  // Moves to the next entry with a non-zero sample count.
  void advance() {
    for (; entry_ < table_.time_entry_count; ++entry_) {
      left_ = *read_u32(table_.time_to_sample, 8 * std::size_t{entry_});
      delta_ = *read_u32(table_.time_to_sample, 8 * std::size_t{entry_} + 4);
      if (left_ != 0) return;
    }
  }

  const SampleTable& table_;
  std::uint32_t entry_ = 0;
  std::uint32_t left_ = 0;
  std::uint32_t delta_ = 0;
  std::uint64_t time_ = 0;
};

// Samples per chunk for chunk numbers 1, 2, ... in turn: the value of the last pair (in table
// order) whose first chunk is at most the chunk number, 1 when none is. Pairs are visited in
// order of their first chunk, so a whole walk costs O(pairs log pairs + chunks) even for a table
// that is out of order.
class SamplesPerChunk {
 public:
  // pairs_ refers to the table's vector, so the table must outlive this object.
  explicit SamplesPerChunk(const SampleTable& table) : pairs_(table.sample_to_chunk), order_(pairs_.size()) {
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::size_t a, std::size_t b) { return pairs_[a].first < pairs_[b].first; });
  }

  std::uint32_t for_chunk(std::uint64_t chunk_number) {
    // Chunk numbers only grow between calls, so next_ never moves back and each pair is taken
    // once.
    while (next_ < order_.size() && pairs_[order_[next_]].first <= chunk_number) {
      // The largest table index among the pairs that apply wins: e.g. pairs (1, 4) and (3, 2) give
      // 4 for chunks 1 and 2 and 2 from chunk 3 on, and a pair listed later with a smaller first
      // chunk still overrides an earlier one.
      if (!best_ || order_[next_] > *best_) best_ = order_[next_];
      ++next_;
    }
    // Chunks before every pair's first chunk get one sample.
    return best_ ? pairs_[*best_].second : 1;
  }

 private:
  const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs_;
  std::vector<std::size_t> order_;
  std::size_t next_ = 0;
  std::optional<std::size_t> best_;
};

// Walks the chunks and hands every placed sample to `place`; stops when `place` returns false.
template <class Place>
void walk_samples(const SampleTable& table, Place&& place) {
  DecodeTimes times(table);
  SamplesPerChunk per_chunk(table);
  std::uint32_t s = 0;
  // Ends when the chunks or the clamped samples run out, whichever comes first; the surplus of the
  // other is dropped.
  for (std::uint32_t j = 0; j < table.chunk_count && s < table.sample_count; ++j) {
    std::uint64_t offset = table.chunk_offset(j);
    // stsc numbers chunks from 1, while chunk offsets are indexed from 0.
    const std::uint32_t in_chunk = per_chunk.for_chunk(std::uint64_t{j} + 1);
    for (std::uint32_t k = 0; k < in_chunk && s < table.sample_count; ++k, ++s) {
      std::uint32_t size = table.uniform_size;
      if (size == 0) {
        // s stays below sample_count, which was clamped to the entries held; a missing entry still
        // ends the walk quietly.
        auto entry = read_u32(table.sample_sizes, 4 * std::size_t{s});
        if (!entry) return;
        size = *entry;
      }
      // Decode times follow sample order across chunks, not positions within a chunk.
      if (!place(TrackSample{offset, size, times.next()})) return;
      // Samples within a chunk are contiguous, so each one starts where the previous one ended.
      offset = saturating_add(offset, size);
    }
  }
}

}  // namespace

std::optional<TrackSamples> track_samples(ByteView trak, std::uint64_t file_bytes) {
  auto media = track_media_box(trak);
  if (!media) return std::nullopt;
  auto table = read_sample_table(media->sample_table, file_bytes);
  if (!table) return std::nullopt;
  TrackSamples result{std::move(media->handler_name), media->handler_type, media->sample_entry_type,
                      media->timescale, {}};
  // A declared count is only a hint: the list grows with the samples actually placed.
  result.samples.reserve(std::min<std::uint32_t>(table->sample_count, 1u << 16));
  // The callback always returns true, so every placed sample is kept.
  walk_samples(*table, [&](const TrackSample& sample) {
    result.samples.push_back(sample);
    return true;
  });
  return result;
}

std::optional<std::uint32_t> track_sample_count(ByteView trak, std::uint64_t file_bytes) {
  auto media = track_media_box(trak);
  if (!media) return std::nullopt;
  auto table = read_sample_table(media->sample_table, file_bytes);
  if (!table) return std::nullopt;
  std::uint32_t count = 0;
  // The same walk as track_samples, so the count equals the length of that list.
  walk_samples(*table, [&](const TrackSample&) {
    ++count;
    return true;
  });
  return count;
}

}  // namespace datasource
