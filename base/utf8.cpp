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

// The length of the valid sequence at `i`, or 0 when none starts there.
std::size_t valid_sequence_length(std::string_view bytes, std::size_t i) {
  const Lead form = classify(static_cast<std::uint8_t>(bytes[i]));
  if (form.length == 0 || i + static_cast<std::size_t>(form.length) > bytes.size()) return 0;
  for (int k = 1; k < form.length; ++k) {
    const auto b = static_cast<std::uint8_t>(bytes[i + static_cast<std::size_t>(k)]);
    if (b < (k == 1 ? form.second_lo : 0x80) || b > (k == 1 ? form.second_hi : 0xBF)) return 0;
  }
  return static_cast<std::size_t>(form.length);
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = valid_sequence_length(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    const Lead form = classify(lead);
    if (form.length == 1) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    if (form.length == 0) {
      out += kReplacement;
      ++i;
      continue;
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
    if (good == static_cast<std::size_t>(form.length)) {
      out.append(bytes.substr(i, good));
    } else {
      out += kReplacement;
    }
    i += good;
  }
  return out;
}

}  // namespace base
