#include "datasource/zip/zip_reader.h"

#include <algorithm>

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

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

base::Result<ZipArchive> parse_zip_archive(std::vector<std::uint8_t> bytes) {
  const std::uint64_t len = bytes.size();
  if (len < kEndRecordSize) return base::make_error("too small to be a zip");
  const std::uint8_t* data = bytes.data();

  // The first signature found searching back from the end wins.
  const std::uint64_t lowest = len > kEndRecordSearch ? len - kEndRecordSearch : 0;
  std::uint64_t end_record = 0;
  bool found = false;
  for (std::uint64_t pos = len - kEndRecordSize + 1; pos-- > lowest;) {
    if (load_u32(data + pos) == kEndRecordSignature) {
      end_record = pos;
      found = true;
      break;
    }
  }
  if (!found) return base::make_error("no end-of-central-directory record");

  const std::uint16_t count = load_u16(data + end_record + 10);
  const std::uint32_t directory = load_u32(data + end_record + 16);
  if (count == 0xFFFF || directory == 0xFFFFFFFF) return base::make_error("zip64 archives not supported");

  std::vector<ZipEntry> entries;
  entries.reserve(count);
  std::uint64_t pos = directory;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (pos > len || len - pos < kCentralHeaderSize || load_u32(data + pos) != kCentralHeaderSignature) {
      return base::make_error("corrupt central directory");
    }
    const std::uint8_t* record = data + pos;
    const std::uint16_t name_len = load_u16(record + 28);
    const std::uint64_t next = pos + kCentralHeaderSize + name_len + load_u16(record + 30) + load_u16(record + 32);
    if (next > len) return base::make_error("corrupt central directory: entry record runs past the end");
    ZipEntry entry;
    entry.name = base::utf8_lossy(as_text({record + kCentralHeaderSize, name_len}));
    entry.method = load_u16(record + 10);
    entry.crc32 = load_u32(record + 16);
    entry.compressed_size = load_u32(record + 20);
    entry.uncompressed_size = load_u32(record + 24);
    entry.local_header_offset = load_u32(record + 42);
    entries.push_back(std::move(entry));
    pos = next;
  }
  return ZipArchive{std::move(bytes), std::move(entries)};
}

base::Result<ZipArchive> open_zip_file(const std::filesystem::path& path) {
  auto bytes = base::read_file_bytes(path);
  if (!bytes) return std::move(bytes).take_error();
  return parse_zip_archive(std::move(*bytes));
}

base::Result<std::span<const std::uint8_t>> zip_entry_raw_bytes(const ZipArchive& archive, const ZipEntry& entry) {
  const std::uint64_t len = archive.bytes.size();
  const std::uint64_t header = entry.local_header_offset;
  if (header > len || len - header < kLocalHeaderSize ||
      load_u32(archive.bytes.data() + header) != kLocalHeaderSignature) {
    return base::make_error(fmt::format("corrupt local header for {}", entry.name));
  }
  // The local header's own name and extra lengths place the data; they may differ from the
  // central directory's.
  const std::uint8_t* local = archive.bytes.data() + header;
  const std::uint64_t start = header + kLocalHeaderSize + load_u16(local + 26) + load_u16(local + 28);
  if (start > len || len - start < entry.compressed_size) {
    return base::make_error(fmt::format("truncated entry {}", entry.name));
  }
  return std::span<const std::uint8_t>(archive.bytes.data() + start, entry.compressed_size);
}

base::Result<std::vector<std::uint8_t>> read_zip_entry(const ZipArchive& archive, std::string_view name) {
  const auto it = std::find_if(archive.entries.begin(), archive.entries.end(),
                               [&](const ZipEntry& e) { return e.name == name; });
  if (it == archive.entries.end()) return base::make_error(fmt::format("no zip entry {}", name));
  const ZipEntry& entry = *it;
  auto raw = zip_entry_raw_bytes(archive, entry);
  if (!raw) return std::move(raw).take_error();

  InflatedMember member;
  if (entry.method == kMethodStored) {
    if (raw->size() > entry.uncompressed_size) return member_longer_error(entry.name, entry.uncompressed_size);
    if (raw->size() < entry.uncompressed_size) return member_shorter_error(entry.name, entry.uncompressed_size);
    member.bytes.assign(raw->begin(), raw->end());
    member.crc32 = zip_crc32(member.bytes);
  } else if (entry.method == kMethodDeflate) {
    auto inflated = inflate_member(entry.name, *raw, entry.uncompressed_size);
    if (!inflated) return std::move(inflated).take_error();
    member = std::move(*inflated);
  } else {
    return base::make_error(fmt::format("unsupported compression method {} for {}", entry.method, entry.name));
  }
  if (member.crc32 != entry.crc32) {
    return base::make_error(
        fmt::format("{}: CRC-32 mismatch (declared {:08x}, data {:08x})", entry.name, entry.crc32, member.crc32));
  }
  return std::move(member.bytes);
}

base::Result<std::vector<StoredZipMember>> collect_zip_entries(const ZipArchive& archive) {
  std::vector<StoredZipMember> members;
  members.reserve(archive.entries.size());
  for (const ZipEntry& entry : archive.entries) {
    auto raw = zip_entry_raw_bytes(archive, entry);
    if (!raw) return std::move(raw).take_error();
    members.push_back({entry.name, *raw, entry.uncompressed_size, entry.crc32, entry.method});
  }
  return members;
}

}  // namespace datasource
