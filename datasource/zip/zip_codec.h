#pragma once
// CRC-32 and raw Deflate (no zlib header) for zip members, over zlib.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace datasource {

// The zip format's CRC-32 (reflected polynomial 0xEDB88320); 0 for no bytes. `crc` continues a
// checksum over earlier bytes.
std::uint32_t zip_crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

// Compresses members one after another into one output buffer, so that a run of members costs
// no allocation per member. Each member gets a compressor of its own, so that its compressed
// bytes never depend on the members before it.
class MemberDeflater {
 public:
  explicit MemberDeflater(int level) : level_(level) {}

  // The raw Deflate form of `bytes` (fewer than 4 GiB) together with their CRC-32. `compressed`
  // is empty when that form is not strictly shorter than the bytes themselves (the member is then
  // stored); it is valid until the next call.
  struct Deflated {
    std::span<const std::uint8_t> compressed;
    std::uint32_t crc32 = 0;
  };
  base::Result<Deflated> deflate(std::span<const std::uint8_t> bytes);

 private:
  int level_;
  std::vector<std::uint8_t> out_;
};

// Inflates the raw Deflate stream (fewer than 4 GiB) of member `name` into exactly
// `declared_size` bytes and returns them with their CRC-32. The output never grows past the declared size: a stream that would give
// more, or ends with less, is an error.
struct InflatedMember {
  std::vector<std::uint8_t> bytes;
  std::uint32_t crc32 = 0;
};
base::Result<InflatedMember> inflate_member(std::string_view name, std::span<const std::uint8_t> stream,
                                            std::uint64_t declared_size);

// The texts for member data whose length differs from the size its headers declare.
base::Error member_longer_error(std::string_view name, std::uint64_t declared_size);
base::Error member_shorter_error(std::string_view name, std::uint64_t declared_size);

}  // namespace datasource
