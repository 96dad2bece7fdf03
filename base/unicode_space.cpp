/*
 * Trims Unicode white space from both ends of UTF-8 text by decoding characters in place. A
 * character that does not decode stops the trimming on its side, so invalid bytes stay.
 */
#include "base/unicode_space.h"

#include <cstddef>

namespace base {
namespace {

// Decodes the UTF-8 character that starts at `pos`; gives its length, or 0 when the bytes
// there are not one well-formed character.
size_t decode_at(std::string_view s, size_t pos, char32_t& out) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  size_t len;
  char32_t c;
  if (b0 < 0x80) {
    out = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    c = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    c = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    c = b0 & 0x07;
  } else {
    return 0;
  }
  // A lead whose continuation bytes would run past the end counts as malformed rather than being
  // partly decoded.
  if (pos + len > s.size()) return 0;
  for (size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  out = c;
  return len;
}

}  // namespace

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::string_view trim_unicode_white_space(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    char32_t c = 0;
    const size_t len = decode_at(text, begin, c);
    if (len == 0 || !is_unicode_white_space(c)) break;
    begin += len;
  }
  size_t end = text.size();
  while (end > begin) {
    // Steps back over continuation bytes to the character's lead, but never before `begin`.
    size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    char32_t c = 0;
    const size_t len = decode_at(text, start, c);
    // The decoded length must reach exactly to `end`, or the tail is not one whole character. For
    // example, in "a\x80" the scan backs up to 'a', which decodes with length 1, not 2, so nothing
    // is trimmed.
    if (len != end - start || !is_unicode_white_space(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace base
