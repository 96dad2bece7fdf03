#pragma once
// Text helpers of the media readers: UTF-8 checking and repair, Latin-1 decoding and the
// trimming of white space as Unicode defines it.

#include <optional>
#include <string>
#include <string_view>

#include "datasource/media/bytes.h"

namespace datasource {

// UTF-8 with every invalid sequence replaced by U+FFFD.
std::string utf8_lossy(ByteView bytes);
// The text when the bytes are valid UTF-8, else nothing.
std::optional<std::string> utf8_strict(ByteView bytes);
// ISO-8859-1 bytes as UTF-8 text.
std::string latin1_to_utf8(ByteView bytes);

// Leading and trailing characters with the Unicode White_Space property removed; with
// `also_bom`, U+FEFF counts as white space too. The text must be valid UTF-8.
std::string_view trim_unicode_space(std::string_view text, bool also_bom = false);
// Trailing NUL characters removed, then surrounding white space.
std::string trim_nuls_and_space(std::string_view text);

}  // namespace datasource
