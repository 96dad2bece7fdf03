/*
 * Reads zip archives either from bytes held whole (a vector or a file mapping) or through a ReadAt
 * callback that fetches only the regions it needs. Both paths locate the end record with
 * find_end_record and walk the central directory with read_central_directory. Member data is then
 * placed through each member's local header with local_header_fits and member_data_start. Because
 * the in-memory and callback paths share these checks, they refuse the same malformed archives
 * with the same messages. read_zip_entry builds on the in-memory path: it checks a member's size
 * and CRC-32 against its central-directory record before returning the contents.
 */
#include "datasource/zip/zip_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "base/read_file.h"
#include "base/utf8.h"
#include "datasource/zip/zip_codec.h"
#include "datasource/zip/zip_format.h"

namespace datasource {

using namespace zipfmt;

namespace {

// The end record may be followed by a comment of up to 65535 bytes; the search goes one byte
// further.
constexpr std::uint64_t kEndRecordSearch = 65558;

// A view over the same bytes, valid only as long as they are; nothing is copied.
std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Bytes of the file from `start` to its end (`length` bytes long in all).
struct FileTail {
  std::span<const std::uint8_t> bytes;
  std::uint64_t start = 0;
  std::uint64_t length = 0;
  // `pos` is an absolute file offset; the caller must keep it between `start` and `start +
  // bytes.size()`, as nothing here checks it.
  const std::uint8_t* at(std::uint64_t pos) const { return bytes.data() + (pos - start); }
};

// Where the end-of-central-directory search begins; the tail must start there or earlier.
std::uint64_t end_record_search_start(std::uint64_t length) {
  // A 100000-byte file searches from offset 34442; a file of at most 65558 bytes is searched from
  // 0.
  return length > kEndRecordSearch ? length - kEndRecordSearch : 0;
}

struct EndRecord {
  std::uint16_t count = 0;
  std::uint32_t directory = 0;
};

base::Result<EndRecord> find_end_record(const FileTail& tail) {
  const std::uint64_t len = tail.length;
  // Fewer than 22 bytes cannot hold even an end record with no comment.
  if (len < kEndRecordSize) return base::make_error("too small to be a zip");
  // The first signature found searching back from the end wins.
  const std::uint64_t lowest = end_record_search_start(len);
  // `pos` starts one past the last place a whole record fits and is decremented before use. For a
  // 22-byte file it checks only 0.
  for (std::uint64_t pos = len - kEndRecordSize + 1; pos-- > lowest;) {
    if (load_u32(tail.at(pos)) != kEndRecordSignature) continue;
    // Only the total entry count (offset 10) and the directory's offset (offset 16) are taken from
    // the record.
    EndRecord end{load_u16(tail.at(pos) + 10), load_u32(tail.at(pos) + 16)};
    // All-ones in these fields is the zip64 placeholder; the real values would be in records this
    // reader does not parse.
    if (end.count == 0xFFFF || end.directory == 0xFFFFFFFF) return base::make_error("zip64 archives not supported");
    return end;
  }
  return base::make_error("no end-of-central-directory record");
}

// `tail` starts at the central directory or earlier.
base::Result<std::vector<ZipEntry>> read_central_directory(const FileTail& tail, const EndRecord& end) {
  const std::uint64_t len = tail.length;
  std::vector<ZipEntry> entries;
  entries.reserve(end.count);
  std::uint64_t pos = end.directory;
  for (std::uint32_t i = 0; i < end.count; ++i) {
    // `pos > len` is tested first so that `len - pos` cannot wrap around; only then is the
    // signature read.
    if (pos > len || len - pos < kCentralHeaderSize || load_u32(tail.at(pos)) != kCentralHeaderSignature) {
      return base::make_error("corrupt central directory");
    }
    const std::uint8_t* record = tail.at(pos);
    const std::uint16_t name_len = load_u16(record + 28);
    // The record's name, extra and comment lengths (offsets 28, 30, 32) give the next record; the
    // sum is 64-bit and cannot overflow.
    const std::uint64_t next = pos + kCentralHeaderSize + name_len + load_u16(record + 30) + load_u16(record + 32);
    if (next > len) return base::make_error("corrupt central directory: entry record runs past the end");
    ZipEntry entry;
    entry.name = base::utf8_lossy(as_text({record + kCentralHeaderSize, name_len}));
    entry.method = load_u16(record + 10);
    entry.crc32 = load_u32(record + 16);
    // The 32-bit sizes and offset are widened, so later sums with them stay in 64 bits.
    entry.compressed_size = load_u32(record + 20);
    entry.uncompressed_size = load_u32(record + 24);
    entry.local_header_offset = load_u32(record + 42);
    entries.push_back(std::move(entry));
    pos = next;
  }
  return entries;
}

base::Error corrupt_local_header(const ZipEntry& entry) {
  return base::make_error(fmt::format("corrupt local header for {}", entry.name));
}

// Whether a local header can start at the entry's offset of a file of `length` bytes.
bool local_header_fits(const ZipEntry& entry, std::uint64_t length) {
  // The offset is compared first so that the subtraction cannot wrap around.
  return entry.local_header_offset <= length && length - entry.local_header_offset >= kLocalHeaderSize;
}

// Where the entry's stored bytes start, from the kLocalHeaderSize bytes of its local header
// (the caller has checked that they fit in the file). The local header's own name and extra
// lengths place the data; they may differ from the central directory's.
base::Result<std::uint64_t> member_data_start(const std::uint8_t* local, const ZipEntry& entry,
                                              std::uint64_t length) {
  if (load_u32(local) != kLocalHeaderSignature) return corrupt_local_header(entry);
  // These are the local header's name and extra lengths (offsets 26 and 28), which may differ from
  // the central directory's.
  const std::uint64_t start = entry.local_header_offset + kLocalHeaderSize + load_u16(local + 26) + load_u16(local + 28);
  // `start > length` comes first to keep the subtraction from wrapping; the whole compressed size
  // must then fit before the file's end.
  if (start > length || length - start < entry.compressed_size) {
    return base::make_error(fmt::format("truncated entry {}", entry.name));
  }
  return start;
}

base::Result<std::vector<ZipEntry>> parse_entries(std::span<const std::uint8_t> contents) {
  const FileTail whole{contents, 0, contents.size()};
  auto end = find_end_record(whole);
  if (!end) return std::move(end).take_error();
  return read_central_directory(whole, *end);
}

}  // namespace

base::Result<ZipArchive> parse_zip_archive(std::vector<std::uint8_t> bytes) {
  auto entries = parse_entries(bytes);
  if (!entries) return std::move(entries).take_error();
  // The archive owns the bytes and has no mapping, so contents() returns the vector.
  return ZipArchive{std::move(bytes), nullptr, std::move(*entries)};
}

base::Result<ZipArchive> open_zip_file(const std::filesystem::path& path) {
  auto bytes = base::read_file_bytes(path);
  if (!bytes.ok()) return std::move(bytes).take_error();
  return parse_zip_archive(std::move(*bytes));
}

base::Result<ZipArchive> map_zip_file(const std::filesystem::path& path) {
  // Failures read like those of open_zip_file.
  auto mapped = base::map_file_read_only(path, "read", "read");
  if (!mapped) return std::move(mapped).take_error();
  // Shared so that every copy of the archive keeps the one mapping, and views from contents() stay
  // valid while any copy lives.
  auto mapping = std::make_shared<const base::FileMapping>(std::move(*mapped));
  auto entries = parse_entries(mapping->bytes());
  if (!entries) return std::move(entries).take_error();
  return ZipArchive{{}, std::move(mapping), std::move(*entries)};
}

namespace {

// scan_zip, with where each entry's stored bytes start when `starts` is given.
base::Result<std::vector<ZipEntry>> scan_entries(std::uint64_t length, const ReadAt& read_at,
                                                 std::vector<std::uint64_t>* starts) {
  // The end record lies in the last bytes, and for an archive this system wrote the central
  // directory too; an archive whose directory starts earlier is read again from there.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(length - end_record_search_start(length)));
  // The buffer covers the file from the search start to its end; a file shorter than the search
  // window is read whole, and an empty one fails in find_end_record.
  FileTail tail{buffer, end_record_search_start(length), length};
  if (auto s = read_at(tail.start, buffer); !s) return std::move(s).take_error();
  auto end = find_end_record(tail);
  if (!end) return std::move(end).take_error();
  // An empty archive needs no directory. Otherwise a directory before the first read is read again
  // from its start to the file's end, which also covers the end record; for a directory at offset
  // 10 of a 200000-byte file that is 199990 bytes.
  if (end->count > 0 && end->directory < tail.start) {
    buffer.assign(static_cast<std::size_t>(length - end->directory), 0);
    tail = FileTail{buffer, end->directory, length};
    if (auto s = read_at(tail.start, buffer); !s) return std::move(s).take_error();
  }
  auto entries = read_central_directory(tail, *end);
  // Returned as is to keep the error.
  if (!entries) return entries;
  // Only the 30 fixed bytes of each local header are read; its name and extra fields are skipped
  // by their lengths.
  std::uint8_t local[kLocalHeaderSize];
  for (const ZipEntry& entry : *entries) {
    // The same checks as collect_zip_entries, in the same order, so both give the same first
    // error.
    if (!local_header_fits(entry, length)) return corrupt_local_header(entry);
    if (auto s = read_at(entry.local_header_offset, local); !s) return std::move(s).take_error();
    auto start = member_data_start(local, entry, length);
    if (!start) return std::move(start).take_error();
    // Pushed in entry order, so `starts[i]` belongs to entry `i`.
    if (starts) starts->push_back(*start);
  }
  return entries;
}

}  // namespace

base::Result<std::vector<ZipEntry>> scan_zip(std::uint64_t length, const ReadAt& read_at) {
  return scan_entries(length, read_at, nullptr);
}

base::Result<std::vector<StoredZipMember>> scan_zip_members(std::uint64_t length, const ReadAt& read_at) {
  std::vector<std::uint64_t> starts;
  auto entries = scan_entries(length, read_at, &starts);
  if (!entries) return std::move(entries).take_error();
  std::vector<StoredZipMember> members;
  members.reserve(entries->size());
  for (std::size_t i = 0; i < entries->size(); ++i) {
    // The entries are dropped afterwards, so each name is moved rather than copied; `raw` is left
    // empty.
    ZipEntry& entry = (*entries)[i];
    members.push_back({std::move(entry.name), {}, starts[i], entry.compressed_size, entry.uncompressed_size,
                       entry.crc32, entry.method});
  }
  return members;
}

ReadAt file_read_at(int fd, const std::filesystem::path& path) {
  // The lambda captures the descriptor by value and never closes it, so it must stay open for as
  // long as the ReadAt is called.
  return [fd, path](std::uint64_t offset, std::span<std::uint8_t> out) -> base::Status {
    std::size_t done = 0;
    while (done < out.size()) {
      // pread leaves the file position alone and may return fewer bytes than asked, so the loop
      // continues from `done`.
      const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      // A read cut short by a signal is simply tried again.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        return base::make_error(fmt::format("read {}: {}", path.string(), std::generic_category().message(errno)));
      }
      // The file became shorter than it was a moment ago.
      if (n == 0) return base::make_error(fmt::format("read {}: the file ended early", path.string()));
      done += static_cast<std::size_t>(n);
    }
    return {};
  };
}

base::Result<std::vector<ZipEntry>> scan_zip_file(const std::filesystem::path& path) {
  auto file = base::open_regular_file(path);
  if (!file) return base::make_error(fmt::format("read {}: {}", path.string(), file.error()));
  // The ReadAt is used only inside scan_zip, while `file` and its descriptor are still alive.
  return scan_zip(file->size(), file_read_at(file->fd(), path));
}

base::Result<std::span<const std::uint8_t>> zip_entry_raw_bytes(const ZipArchive& archive, const ZipEntry& entry) {
  const std::span<const std::uint8_t> contents = archive.contents();
  // Checked before the pointer arithmetic below, so the 30 header bytes lie inside the contents.
  if (!local_header_fits(entry, contents.size())) return corrupt_local_header(entry);
  auto start = member_data_start(contents.data() + entry.local_header_offset, entry, contents.size());
  if (!start) return std::move(start).take_error();
  // member_data_start has checked that `compressed_size` bytes follow `start`, so the subspan
  // stays in bounds.
  return contents.subspan(static_cast<std::size_t>(*start), static_cast<std::size_t>(entry.compressed_size));
}

base::Result<std::vector<std::uint8_t>> read_zip_entry(const ZipArchive& archive, std::string_view name) {
  // A linear search for an exact match with the name as decoded by utf8_lossy; of duplicate names
  // only the first is found.
  const auto it = std::find_if(archive.entries.begin(), archive.entries.end(),
                               [&](const ZipEntry& e) { return e.name == name; });
  if (it == archive.entries.end()) return base::make_error(fmt::format("no zip entry {}", name));
  const ZipEntry& entry = *it;
  auto raw = zip_entry_raw_bytes(archive, entry);
  if (!raw) return std::move(raw).take_error();

  InflatedMember member;
  if (entry.method == kMethodStored) {
    // A stored member's bytes must match the declared uncompressed size exactly, longer or
    // shorter.
    if (raw->size() > entry.uncompressed_size) return member_longer_error(entry.name, entry.uncompressed_size);
    if (raw->size() < entry.uncompressed_size) return member_shorter_error(entry.name, entry.uncompressed_size);
    member.bytes.assign(raw->begin(), raw->end());
    member.crc32 = zip_crc32(member.bytes);
  } else if (entry.method == kMethodDeflate) {
    // The inflated output is bounded by the declared size, and any difference from it is an error.
    auto inflated = inflate_member(entry.name, *raw, entry.uncompressed_size);
    if (!inflated) return std::move(inflated).take_error();
    member = std::move(*inflated);
  } else {
    return base::make_error(fmt::format("unsupported compression method {} for {}", entry.method, entry.name));
  }
  // Both methods reach this check only after their sizes have matched.
  if (member.crc32 != entry.crc32) {
    return base::make_error(
        fmt::format("{}: CRC-32 mismatch (declared {:08x}, data {:08x})", entry.name, entry.crc32, member.crc32));
  }
  return std::move(member.bytes);
}

base::Result<std::vector<StoredZipMember>> collect_zip_entries(const ZipArchive& archive) {
  const std::span<const std::uint8_t> contents = archive.contents();
  std::vector<StoredZipMember> members;
  members.reserve(archive.entries.size());
  for (const ZipEntry& entry : archive.entries) {
    if (!local_header_fits(entry, contents.size())) return corrupt_local_header(entry);
    auto start = member_data_start(contents.data() + entry.local_header_offset, entry, contents.size());
    if (!start) return std::move(start).take_error();
    const auto raw = contents.subspan(static_cast<std::size_t>(*start), static_cast<std::size_t>(entry.compressed_size));
    // `stored_size` equals the entry's compressed size, since member_data_start guaranteed that
    // many bytes.
    members.push_back({entry.name, raw, *start, raw.size(), entry.uncompressed_size, entry.crc32, entry.method});
  }
  return members;
}

}  // namespace datasource
