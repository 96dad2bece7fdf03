#pragma once
// UTF-8 text from bytes that may not be valid UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// The bytes as UTF-8 text: every invalid sequence (the longest prefix of a valid sequence that
// cannot be completed, or a single byte that cannot start one) becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Whether the bytes are valid UTF-8 as they are (no sequence `utf8_lossy` would replace).
bool is_valid_utf8(std::string_view bytes);

// The code points of the bytes read the same way (invalid sequences as U+FFFD).
std::u32string utf8_code_points(std::string_view bytes);

// The code point at byte `at` of `bytes`, read as utf8_lossy reads it (an invalid sequence is
// U+FFFD), with `at` moved past it; `at` must be inside `bytes`. For walking a long text only as
// far as needed.
char32_t utf8_next(std::string_view bytes, std::size_t& at);

// How many bytes the complete, valid sequence starting at byte `at` takes (1 for ASCII); 0 when
// the bytes there are not one (a stray continuation byte, a lead that cannot start one, a
// sequence cut short, an overlong form, a surrogate). `at` must be inside `bytes`.
std::size_t utf8_valid_length(std::string_view bytes, std::size_t at);

// The first `count` code points of valid UTF-8 `text` (all of it when it has no more), found in
// place: a text hundreds of MB long costs only the part asked for.
std::string_view utf8_head(std::string_view text, std::size_t count);

}  // namespace base
