#pragma once
// Helpers for the zip tests and the zip fuzz target: outputs held in memory and a builder of
// archives with every header field under the test's control (for malformed archives).

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "datasource/zip/byte_sink.h"
#include "datasource/zip/zip_codec.h"
#include "datasource/zip/zip_format.h"

namespace ziptest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Keeps everything written.
class MemorySink final : public datasource::ByteSink {
 public:
  base::Status write(std::span<const std::uint8_t> bytes) override {
    data.insert(data.end(), bytes.begin(), bytes.end());
    return {};
  }
  Bytes data;
};

// Counts the bytes without reading them, so members far larger than memory can be passed in
// as untouched address space; keeps only the small writes (headers and directory records).
class CountingSink final : public datasource::ByteSink {
 public:
  base::Status write(std::span<const std::uint8_t> bytes) override {
    total += bytes.size();
    if (bytes.size() < 65536) small_writes.insert(small_writes.end(), bytes.begin(), bytes.end());
    return {};
  }
  std::uint64_t total = 0;
  Bytes small_writes;
};

inline Bytes random_bytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

// A raw Deflate stream (no zlib header) of the bytes, whatever its length.
inline Bytes raw_deflate(std::span<const std::uint8_t> bytes, int level = 6) {
  z_stream zs{};
  deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&zs, bytes.size()));
  zs.next_in = const_cast<Bytef*>(bytes.data());
  zs.avail_in = static_cast<uInt>(bytes.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// One member of a built archive; every field lands in the headers as given.
struct Member {
  std::string name;  // raw name bytes
  std::uint16_t method = 0;
  Bytes stored;  // the member data as stored
  std::uint32_t crc32 = 0;
  std::uint32_t uncompressed_size = 0;
  Bytes local_extra;
  Bytes central_extra;
  std::optional<std::string> local_name;  // the local header's own name, when it differs
};

inline Member stored_member(std::string name, Bytes plain) {
  Member m;
  m.name = std::move(name);
  m.crc32 = datasource::zip_crc32(plain);
  m.uncompressed_size = static_cast<std::uint32_t>(plain.size());
  m.stored = std::move(plain);
  return m;
}

inline Member deflated_member(std::string name, const Bytes& plain) {
  Member m;
  m.name = std::move(name);
  m.method = datasource::zipfmt::kMethodDeflate;
  m.crc32 = datasource::zip_crc32(plain);
  m.uncompressed_size = static_cast<std::uint32_t>(plain.size());
  m.stored = raw_deflate(plain);
  return m;
}

struct EndRecord {
  std::optional<std::uint16_t> count;       // default: the number of members
  std::optional<std::uint32_t> directory;   // default: where the directory was written
  std::string comment;
};

inline EndRecord end_with_count(std::uint16_t count) {
  EndRecord e;
  e.count = count;
  return e;
}
inline EndRecord end_with_directory(std::uint32_t offset) {
  EndRecord e;
  e.directory = offset;
  return e;
}
inline EndRecord end_with_comment(std::string comment) {
  EndRecord e;
  e.comment = std::move(comment);
  return e;
}

inline Bytes build_zip(const std::vector<Member>& members, const EndRecord& end = {}) {
  using namespace datasource::zipfmt;
  Bytes out;
  Bytes cd;
  for (const Member& m : members) {
    const auto offset = static_cast<std::uint32_t>(out.size());
    const std::string& local_name = m.local_name ? *m.local_name : m.name;
    append_u32(out, kLocalHeaderSignature);
    append_u16(out, 20);
    append_u16(out, 0x0800);
    append_u16(out, m.method);
    append_u16(out, 0);
    append_u16(out, 0x21);
    append_u32(out, m.crc32);
    append_u32(out, static_cast<std::uint32_t>(m.stored.size()));
    append_u32(out, m.uncompressed_size);
    append_u16(out, static_cast<std::uint16_t>(local_name.size()));
    append_u16(out, static_cast<std::uint16_t>(m.local_extra.size()));
    out.insert(out.end(), local_name.begin(), local_name.end());
    out.insert(out.end(), m.local_extra.begin(), m.local_extra.end());
    out.insert(out.end(), m.stored.begin(), m.stored.end());

    append_u32(cd, kCentralHeaderSignature);
    append_u16(cd, 20);
    append_u16(cd, 20);
    append_u16(cd, 0x0800);
    append_u16(cd, m.method);
    append_u16(cd, 0);
    append_u16(cd, 0x21);
    append_u32(cd, m.crc32);
    append_u32(cd, static_cast<std::uint32_t>(m.stored.size()));
    append_u32(cd, m.uncompressed_size);
    append_u16(cd, static_cast<std::uint16_t>(m.name.size()));
    append_u16(cd, static_cast<std::uint16_t>(m.central_extra.size()));
    append_u16(cd, 0);
    append_u16(cd, 0);
    append_u16(cd, 0);
    append_u32(cd, 0);
    append_u32(cd, offset);
    cd.insert(cd.end(), m.name.begin(), m.name.end());
    cd.insert(cd.end(), m.central_extra.begin(), m.central_extra.end());
  }
  const auto directory = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), cd.begin(), cd.end());
  const auto count = static_cast<std::uint16_t>(members.size());
  append_u32(out, kEndRecordSignature);
  append_u16(out, 0);
  append_u16(out, 0);
  append_u16(out, end.count.value_or(count));
  append_u16(out, end.count.value_or(count));
  append_u32(out, static_cast<std::uint32_t>(cd.size()));
  append_u32(out, end.directory.value_or(directory));
  append_u16(out, static_cast<std::uint16_t>(end.comment.size()));
  out.insert(out.end(), end.comment.begin(), end.comment.end());
  return out;
}

}  // namespace ziptest
