/*
 * Checks and repairs UTF-8, and keeps floats finite, for the state file's writer. sequence_length
 * accepts only well-formed sequences: no overlong forms, no surrogates, nothing past U+10FFFF.
 * is_valid_utf8 steps through the text one sequence at a time. text_value copies each valid
 * sequence and turns each byte that starts none into U+FFFD, then resumes at the next byte.
 */
#include "tavio/state/json_text.h"

#include <cmath>
#include <cstdint>

namespace tavio::state {
namespace {

// The length of the well-formed UTF-8 sequence at `i`, or 0 when none starts there.
std::size_t sequence_length(std::string_view t, std::size_t i) {
  // Reading past the end yields 0, which no continuation range holds, so a cut-off sequence fails
  // instead of reading out of bounds.
  const auto byte = [&](std::size_t k) { return k < t.size() ? static_cast<std::uint8_t>(t[k]) : 0u; };
  const std::uint32_t c = byte(i);
  const auto cont = [&](std::size_t k, std::uint32_t lo = 0x80, std::uint32_t hi = 0xBF) {
    return byte(k) >= lo && byte(k) <= hi;
  };
  if (c < 0x80) return 1;
  // Leads C0 and C1 could only encode ASCII in two bytes, so two-byte sequences start at C2.
  if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    const std::uint32_t lo = c == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
    const std::uint32_t hi = c == 0xED ? 0x9F : 0xBF;  // no surrogates
    return cont(i + 1, lo, hi) && cont(i + 2) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    const std::uint32_t lo = c == 0xF0 ? 0x90 : 0x80;
    const std::uint32_t hi = c == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    return cont(i + 1, lo, hi) && cont(i + 2) && cont(i + 3) ? 4 : 0;
  }
  return 0;
}

}  // namespace

JsonValue f32_or(float value, float fallback) { return JsonValue::from_f32(std::isfinite(value) ? value : fallback); }

JsonValue f64_or(double value, double fallback) { return JsonValue(std::isfinite(value) ? value : fallback); }

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = sequence_length(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

JsonValue text_value(std::string_view text) {
  if (is_valid_utf8(text)) return JsonValue(text);
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = sequence_length(text, i);
    if (n == 0) {
      // Example: "a\xC3(" becomes "a", U+FFFD, "(" because C3 needs a continuation byte and "(" is
      // not one.
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return JsonValue(std::move(out));
}

}  // namespace tavio::state
