#include "datasource/media/text.h"

#include <cstdint>

#include "base/unicode_space.h"

namespace datasource {
namespace {

// What a lead byte asks for: the sequence length and the range of the byte after it (which
// excludes overlong forms, surrogates and code points past U+10FFFF); length 0 for a byte that
// cannot start a sequence.
struct Lead {
  std::size_t length = 0;
  std::uint8_t lo = 0x80, hi = 0xBF;
};

Lead lead_of(std::uint8_t c) {
  if (c < 0x80) return {1};
  if (c >= 0xC2 && c <= 0xDF) return {2};
  if (c >= 0xE0 && c <= 0xEF) return {3, std::uint8_t(c == 0xE0 ? 0xA0 : 0x80), std::uint8_t(c == 0xED ? 0x9F : 0xBF)};
  if (c >= 0xF0 && c <= 0xF4) return {4, std::uint8_t(c == 0xF0 ? 0x90 : 0x80), std::uint8_t(c == 0xF4 ? 0x8F : 0xBF)};
  return {};
}

// How many bytes from `i` belong to the sequence there: its whole length when it is valid
// (`valid` set), else the longest start of one that could still have become valid (at least 1),
// which a single U+FFFD replaces.
std::size_t sequence_at(ByteView b, std::size_t i, bool& valid) {
  const Lead lead = lead_of(b[i]);
  valid = lead.length == 1;
  if (lead.length <= 1) return 1;
  std::size_t n = 1;
  if (i + n < b.size() && b[i + n] >= lead.lo && b[i + n] <= lead.hi) {
    ++n;
    while (n < lead.length && i + n < b.size() && b[i + n] >= 0x80 && b[i + n] <= 0xBF) ++n;
  }
  valid = n == lead.length;
  return n;
}

}  // namespace

std::string utf8_lossy(ByteView bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    bool valid;
    const std::size_t n = sequence_at(bytes, i, valid);
    if (valid) out.append(reinterpret_cast<const char*>(bytes.data() + i), n);
    else out += "\xEF\xBF\xBD";
    i += n;
  }
  return out;
}

std::optional<std::string> utf8_strict(ByteView bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    bool valid;
    i += sequence_at(bytes, i, valid);
    if (!valid) return std::nullopt;
  }
  return std::string(bytes.begin(), bytes.end());
}

std::string latin1_to_utf8(ByteView bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::uint8_t b : bytes) {
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else {
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

std::string trim_nuls_and_space(std::string_view text) {
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  return std::string(base::trim_unicode_white_space(text));
}

}  // namespace datasource
