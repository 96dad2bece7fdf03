/*
 * Formats doubles for reports and parses unsigned decimals. format_number names NaN and the
 * infinities, writes finite values with std::to_chars in fixed notation, then pads the result
 * through right_aligned.
 */
#include "base/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace base {

std::string right_aligned(std::string text, std::size_t width) {
  std::size_t length = 0;
  // Continuation bytes (10xxxxxx) are not counted: "…" is three bytes but counts once, so a width
  // of 4 adds three blanks.
  for (unsigned char c : text) length += (c & 0xC0) != 0x80;
  if (length < width) text.insert(0, width - length, ' ');
  return text;
}

std::string format_number(double value, NumberForm form) {
  std::string text;
  if (std::isnan(value)) {
    text = "NaN";
  } else if (std::isinf(value)) {
    text = value < 0 ? "-inf" : "inf";
  } else {
    // Room for the largest double written out in full (309 digits) plus the fraction asked for.
    const int decimals = form.decimals ? std::max(*form.decimals, 0) : 0;
    std::string buffer(330 + static_cast<std::size_t>(decimals), '\0');
    char* const first = buffer.data();
    char* const last = first + buffer.size();
    const std::to_chars_result result = form.decimals
                                            ? std::to_chars(first, last, value, std::chars_format::fixed, decimals)
                                            : std::to_chars(first, last, value, std::chars_format::fixed);
    text.assign(first, result.ptr);
  }
  return right_aligned(std::move(text), form.width);
}

std::optional<std::uint64_t> read_unsigned_decimal(std::string_view text) {
  // Only one leading plus is removed; "+" alone leaves an empty text, which is refused.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // The check runs before multiplying. With value 1844674407370955161 and digit 6, (UINT64_MAX −
    // 6) / 10 is 1844674407370955160, which is smaller than value, so the text is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace base
