#pragma once
// Trimming of Unicode white space (the White_Space property: ASCII tab to carriage return
// and space, U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000)
// from both ends of UTF-8 text. Bytes that are not valid UTF-8 are never trimmed.

#include <string_view>

namespace base {

bool is_unicode_white_space(char32_t c);

std::string_view trim_unicode_white_space(std::string_view text);

}  // namespace base
