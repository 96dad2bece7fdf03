#include "base/utf8.h"

#include <cstdint>

namespace base {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// How many bytes a sequence led by `lead` takes, and the range its second byte must lie in
// (overlong forms, surrogates and code points above U+10FFFF are ruled out there); 0 for a
// byte that cannot lead a sequence.
struct Lead {
  int length;
  std::uint8_t second_lo;
  std::uint8_t second_hi;
};

Lead classify(std::uint8_t lead) {
  if (lead < 0x80) return {1, 0, 0};
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// The bytes the sequence at i takes: a complete sequence (`complete` set), or the invalid part
// that one replacement character stands for.
std::size_t sequence_at(std::string_view bytes, std::size_t i, bool& complete) {
  const Lead form = classify(static_cast<std::uint8_t>(bytes[i]));
  if (form.length == 0) {
    complete = false;
    return 1;
  }
  // Count how many bytes after the lead continue the sequence validly.
  std::size_t good = 1;
  while (good < static_cast<std::size_t>(form.length) && i + good < bytes.size()) {
    const auto b = static_cast<std::uint8_t>(bytes[i + good]);
    const std::uint8_t lo = good == 1 ? form.second_lo : 0x80;
    const std::uint8_t hi = good == 1 ? form.second_hi : 0xBF;
    if (b < lo || b > hi) break;
    ++good;
  }
  complete = good == static_cast<std::size_t>(form.length);
  return good;
}

// The code point of the complete sequence of `length` bytes at i.
char32_t decode(std::string_view bytes, std::size_t i, std::size_t length) {
  const auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<std::uint8_t>(bytes[i + k])); };
  char32_t c = length == 1 ? b(0) : b(0) & (0x7Fu >> length);
  for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (b(k) & 0x3Fu);
  return c;
}

// Calls `valid(i, length)` for each complete sequence at i and `invalid()` for each invalid one.
template <class Valid, class Invalid>
void walk_sequences(std::string_view bytes, Valid valid, Invalid invalid) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    bool complete = false;
    const std::size_t length = sequence_at(bytes, i, complete);
    if (complete) {
      valid(i, length);
    } else {
      invalid();
    }
    i += length;
  }
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  bool valid = true;
  walk_sequences(bytes, [](std::size_t, std::size_t) {}, [&] { valid = false; });
  return valid;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  walk_sequences(
      bytes, [&](std::size_t i, std::size_t length) { out.append(bytes.substr(i, length)); },
      [&] { out += kReplacement; });
  return out;
}

std::u32string utf8_code_points(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  walk_sequences(
      bytes,
      [&](std::size_t i, std::size_t length) { out += decode(bytes, i, length); },
      [&] { out += U'\uFFFD'; });
  return out;
}

char32_t utf8_next(std::string_view bytes, std::size_t& at) {
  bool complete = false;
  const std::size_t length = sequence_at(bytes, at, complete);
  const char32_t c = complete ? decode(bytes, at, length) : U'\uFFFD';
  at += length;
  return c;
}

std::size_t utf8_valid_length(std::string_view bytes, std::size_t at) {
  bool complete = false;
  const std::size_t length = sequence_at(bytes, at, complete);
  return complete ? length : 0;
}

std::string_view utf8_head(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  while (i < text.size() && count > 0) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    --count;
  }
  return text.substr(0, i);
}

}  // namespace base
