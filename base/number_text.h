#pragma once
// Numbers as the program's text reports print them. One formatter for every number of a report:
// the plain form (the shortest decimal digits that read back to the same value, never with an
// exponent, no decimal point for a whole number: 8, 12.5, 0.0000001) and the fixed form (N
// digits after the point, correctly rounded, no point at all for N = 0), either optionally
// right-aligned with leading blanks in a field of at least `width` characters.
// Not-a-number prints as "NaN", the infinities as "inf" and "-inf".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

struct NumberForm {
  std::optional<int> decimals;  // none: the plain form
  std::size_t width = 0;
};

std::string format_number(double value, NumberForm form = {});

// Shorthands: the plain form, and N decimals in a field of `width`.
inline std::string plain_number(double value) { return format_number(value); }
inline std::string fixed_number(double value, int decimals, std::size_t width = 0) {
  return format_number(value, NumberForm{decimals, width});
}

// A text right-aligned with leading blanks in a field of at least `width` characters
// (counted in code points, so a "…" counts once).
std::string right_aligned(std::string text, std::size_t width);

// An unsigned decimal number: an optional leading "+", then digits only, within 64 bits.
// None for anything else (an empty text, a sign "-", blanks, an overflow).
std::optional<std::uint64_t> read_unsigned_decimal(std::string_view text);

}  // namespace base
