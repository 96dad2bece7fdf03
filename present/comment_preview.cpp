#include "present/comment_preview.h"

#include <cstddef>

#include "base/unicode_space.h"
#include "base/utf8.h"

namespace present {
namespace {

constexpr std::size_t kPreviewCodePoints = 50;

bool is_direction_control(char32_t c) {
  return c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool becomes_blank(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

// Blank once cleaned: trimmed at either end.
bool blank_when_cleaned(char32_t c) { return becomes_blank(c) || base::is_unicode_white_space(c); }

}  // namespace

// Walks the text only as far as the preview needs: past any leading blanks, through 50 code
// points, and on to the next one that is not blank, which decides the "…". A comment hundreds of
// MB long is neither copied nor decoded whole.
std::string comment_preview_text(std::string_view text) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string preview;
  std::size_t shown = 0;
  std::size_t up_to_last_solid = 0;  // bytes of the preview up to its last code point that is not blank
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = at;
    const char32_t c = base::utf8_next(text, at);
    if (is_direction_control(c)) continue;
    const bool blank = blank_when_cleaned(c);
    if (shown == kPreviewCodePoints) {
      if (blank) continue;
      return preview + "…";
    }
    if (blank && shown == 0) continue;
    if (becomes_blank(c)) {
      preview += ' ';
    } else if (c == U'\uFFFD') {
      preview += kReplacement;
    } else {
      preview.append(text, start, at - start);
    }
    ++shown;
    if (!blank) up_to_last_solid = preview.size();
  }
  preview.resize(up_to_last_solid);
  return preview;
}

}  // namespace present
