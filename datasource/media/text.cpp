/*
 * Turns raw media bytes into UTF-8 strings and cuts text into fields. The strict check compares
 * the bytes with base's lossy repair, and the trim and split helpers work on views until they
 * build the result.
 */
#include "datasource/media/text.h"

#include <cstdint>

#include "base/unicode_space.h"
#include "base/utf8.h"

namespace datasource {

std::string utf8_lossy(ByteView bytes) { return base::utf8_lossy(as_chars(bytes)); }

std::optional<std::string> utf8_strict(ByteView bytes) {
  // Repair changes exactly the texts that are not valid (a valid U+FFFD stays as it is).
  std::string repaired = utf8_lossy(bytes);
  if (repaired != as_chars(bytes)) return std::nullopt;
  return repaired;
}

std::string latin1_to_utf8(ByteView bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::uint8_t b : bytes) {
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else {
      // Each byte from 0x80 to 0xFF is its own code point and takes two UTF-8 bytes: 0xE9 gives
      // 0xC3 0xA9.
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

std::vector<std::string_view> split_fields(std::string_view text, char separator) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const auto at = text.find(separator, start);
    if (at == std::string_view::npos) {
      // The text after the last separator, even when empty, is the final field: "a," gives "a" and
      // "".
      fields.push_back(text.substr(start));
      return fields;
    }
    fields.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

}  // namespace datasource
