#include "datasource/zip/zip_codec.h"

#include <zlib.h>

#include <algorithm>

#include <fmt/format.h>

#include "base/byte_buffer.h"

namespace datasource {

namespace {

// Work in slices that stay in the processor's cache, so the CRC reads what the codec has just
// touched.
constexpr std::size_t kSlice = 256 * 1024;

// Deflate can expand at most about 1032 times (a run of 258 bytes in two bits); a declared size
// beyond that for a given stream cannot be honest, so it never decides how much is reserved.
constexpr std::uint64_t kMaxInflateRatio = 1032;

std::string zlib_message(const z_stream& zs, int code) {
  if (zs.msg != nullptr) return zs.msg;
  return zError(code);
}

struct InflateStream {
  z_stream zs{};
  bool open = false;
  ~InflateStream() {
    if (open) inflateEnd(&zs);
  }
};

struct DeflateStream {
  z_stream zs{};
  bool open = false;
  ~DeflateStream() {
    if (open) deflateEnd(&zs);
  }
};

}  // namespace

std::uint32_t zip_crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  // zlib answers a null buffer with the initial value, whatever `crc` was so far.
  if (bytes.empty()) return crc;
  return static_cast<std::uint32_t>(crc32_z(crc, bytes.data(), bytes.size()));
}

base::Error member_longer_error(std::string_view name, std::uint64_t declared_size) {
  return base::make_error(fmt::format("{}: data is longer than the declared {} bytes", name, declared_size));
}

base::Error member_shorter_error(std::string_view name, std::uint64_t declared_size) {
  return base::make_error(fmt::format("{}: data is shorter than the declared {} bytes", name, declared_size));
}

base::Result<MemberDeflater::Deflated> MemberDeflater::deflate(std::span<const std::uint8_t> bytes) {
  Deflated out;
  // Nothing compresses to less than nothing.
  if (bytes.empty()) return out;
  DeflateStream stream;
  if (const int rc = deflateInit2(&stream.zs, level_, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY); rc != Z_OK) {
    return base::make_error(fmt::format("deflate: {}", zlib_message(stream.zs, rc)));
  }
  stream.open = true;
  z_stream& zs = stream.zs;
  // Room for as many bytes as the input: a stream that does not end inside it is not worth
  // keeping, and one that fills it exactly is not shorter either.
  const std::size_t room = bytes.size();
  if (out_.size() < room) out_ = base::make_byte_buffer(room);
  zs.next_out = out_.data();
  zs.avail_out = static_cast<uInt>(room);
  std::uint32_t crc = 0;
  std::size_t fed = 0;
  for (;;) {
    if (zs.avail_in == 0 && fed < bytes.size()) {
      const std::size_t n = std::min(kSlice, bytes.size() - fed);
      crc = zip_crc32(bytes.subspan(fed, n), crc);
      zs.next_in = const_cast<Bytef*>(bytes.data() + fed);
      zs.avail_in = static_cast<uInt>(n);
      fed += n;
    }
    const int flush = fed == bytes.size() ? Z_FINISH : Z_NO_FLUSH;
    const int rc = ::deflate(&zs, flush);
    if (rc == Z_STREAM_END) break;
    if (zs.avail_out == 0) {
      // Not strictly shorter: the member is stored. The CRC still has to cover every byte.
      out.crc32 = zip_crc32(bytes.subspan(fed), crc);
      return out;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) return base::make_error(fmt::format("deflate: {}", zlib_message(zs, rc)));
  }
  out.crc32 = crc;
  const std::size_t size = room - zs.avail_out;
  if (size < bytes.size()) out.compressed = std::span<const std::uint8_t>(out_.data(), size);
  return out;
}

base::Result<InflatedMember> inflate_member(std::string_view name, std::span<const std::uint8_t> stream_bytes,
                                            std::uint64_t declared_size) {
  InflateStream stream;
  int rc = inflateInit2(&stream.zs, -15);
  if (rc != Z_OK) return base::make_error(fmt::format("deflate {}: {}", name, zlib_message(stream.zs, rc)));
  stream.open = true;
  stream.zs.next_in = const_cast<Bytef*>(stream_bytes.data());
  stream.zs.avail_in = static_cast<uInt>(stream_bytes.size());

  InflatedMember out;
  const std::uint64_t plausible = stream_bytes.size() * kMaxInflateRatio + 1024;
  out.bytes = base::make_byte_buffer(static_cast<std::size_t>(std::min(declared_size, plausible)));
  std::uint64_t produced = 0;
  for (;;) {
    // Once the declared size is reached, one more byte of room shows whether the stream ends
    // there or would give more.
    std::uint8_t probe = 0;
    const bool probing = produced == declared_size;
    if (!probing && produced == out.bytes.size()) {
      out.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(declared_size, out.bytes.size() * 2)));
    }
    std::uint8_t* dst = probing ? &probe : out.bytes.data() + produced;
    const std::size_t room = probing ? 1 : std::min<std::size_t>(kSlice, out.bytes.size() - produced);
    stream.zs.next_out = dst;
    stream.zs.avail_out = static_cast<uInt>(room);
    rc = inflate(&stream.zs, Z_NO_FLUSH);
    const std::size_t got = room - stream.zs.avail_out;
    if (probing && got > 0) return member_longer_error(name, declared_size);
    if (!probing) {
      out.crc32 = zip_crc32({dst, got}, out.crc32);
      produced += got;
    }
    if (rc == Z_STREAM_END) break;
    if (rc == Z_OK) continue;
    if (rc == Z_BUF_ERROR && stream.zs.avail_in == 0) {
      return base::make_error(fmt::format("deflate {}: unexpected end of the compressed data", name));
    }
    return base::make_error(fmt::format("deflate {}: {}", name, zlib_message(stream.zs, rc)));
  }
  if (produced < declared_size) return member_shorter_error(name, declared_size);
  return out;
}

}  // namespace datasource
