#include "datasource/media/text.h"

#include <cstdint>

namespace datasource {
namespace {

// Length of the valid UTF-8 sequence starting at `i`, or 0 when it is not valid.
std::size_t valid_sequence(ByteView b, std::size_t i) {
  std::uint8_t c = b[i];
  if (c < 0x80) return 1;
  std::size_t len;
  std::uint8_t lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (b.size() - i < len) return 0;
  if (b[i + 1] < lo || b[i + 1] > hi) return 0;
  for (std::size_t k = 2; k < len; ++k)
    if (b[i + k] < 0x80 || b[i + k] > 0xBF) return 0;
  return len;
}

// Length of the longest start of a sequence at `i` that could still become valid: the bytes a
// single U+FFFD replaces (at least 1).
std::size_t invalid_prefix(ByteView b, std::size_t i) {
  std::uint8_t c = b[i];
  std::size_t len;
  std::uint8_t lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 1;
  }
  std::size_t n = 1;
  if (i + n < b.size() && b[i + n] >= lo && b[i + n] <= hi) {
    ++n;
    while (n < len && i + n < b.size() && b[i + n] >= 0x80 && b[i + n] <= 0xBF) ++n;
  }
  return n;
}

void append_code_point(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool is_white_space(std::uint32_t cp, bool also_bom) {
  switch (cp) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    case 0xFEFF:
      return also_bom;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

// Decodes the (valid) sequence at `i`; sets `len` to its length.
std::uint32_t decode_at(std::string_view s, std::size_t i, std::size_t& len) {
  auto c = static_cast<std::uint8_t>(s[i]);
  auto cont = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[i + k]) & 0x3F); };
  if (c < 0x80) { len = 1; return c; }
  if (c < 0xE0 && i + 1 < s.size()) { len = 2; return ((c & 0x1Fu) << 6) | cont(1); }
  if (c < 0xF0 && i + 2 < s.size()) { len = 3; return ((c & 0x0Fu) << 12) | (cont(1) << 6) | cont(2); }
  if (i + 3 < s.size()) { len = 4; return ((c & 0x07u) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3); }
  len = 1;
  return 0xFFFD;
}

}  // namespace

std::string utf8_lossy(ByteView bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    if (std::size_t n = valid_sequence(bytes, i)) {
      out.append(reinterpret_cast<const char*>(bytes.data() + i), n);
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      i += invalid_prefix(bytes, i);
    }
  }
  return out;
}

std::optional<std::string> utf8_strict(ByteView bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t n = valid_sequence(bytes, i);
    if (n == 0) return std::nullopt;
    i += n;
  }
  return std::string(bytes.begin(), bytes.end());
}

std::string latin1_to_utf8(ByteView bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::uint8_t b : bytes) append_code_point(out, b);
  return out;
}

std::string_view trim_unicode_space(std::string_view text, bool also_bom) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t len;
    if (!is_white_space(decode_at(text, begin, len), also_bom)) break;
    begin += len;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last character.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t len;
    if (!is_white_space(decode_at(text, start, len), also_bom)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string trim_nuls_and_space(std::string_view text) {
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  return std::string(trim_unicode_space(text));
}

}  // namespace datasource
