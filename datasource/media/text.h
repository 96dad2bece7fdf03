#pragma once
// Text helpers of the media readers: UTF-8 checking and repair, Latin-1 decoding, trimming.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datasource/media/bytes.h"

namespace datasource {

inline std::string_view as_chars(ByteView bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// UTF-8 with every invalid sequence replaced by U+FFFD.
std::string utf8_lossy(ByteView bytes);
// The text when the bytes are valid UTF-8, else nothing.
std::optional<std::string> utf8_strict(ByteView bytes);
// ISO-8859-1 bytes as UTF-8 text.
std::string latin1_to_utf8(ByteView bytes);

// Trailing NUL characters removed, then surrounding Unicode white space.
std::string trim_nuls_and_space(std::string_view text);

// The text cut at every `separator`; empty fields count, so n separators give n + 1 fields.
std::vector<std::string_view> split_fields(std::string_view text, char separator);

}  // namespace datasource
