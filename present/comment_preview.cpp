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

// The length of the UTF-8 sequence that `lead` starts (the text is valid UTF-8).
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

}  // namespace

std::string comment_preview_text(std::string_view text) {
  const std::string valid = base::utf8_lossy(text);
  const std::u32string points = base::utf8_code_points(valid);
  std::string cleaned;
  std::size_t at = 0;
  for (char32_t c : points) {
    const std::size_t length = sequence_length(static_cast<unsigned char>(valid[at]));
    if (becomes_blank(c)) {
      cleaned += ' ';
    } else if (!is_direction_control(c)) {
      cleaned.append(valid, at, length);
    }
    at += length;
  }
  const std::string_view trimmed = base::trim_unicode_white_space(cleaned);
  std::size_t end = 0;
  std::size_t count = 0;
  while (end < trimmed.size() && count < kPreviewCodePoints) {
    end += sequence_length(static_cast<unsigned char>(trimmed[end]));
    ++count;
  }
  std::string preview(trimmed.substr(0, end));
  if (end < trimmed.size()) preview += "…";
  return preview;
}

}  // namespace present
