#pragma once
// A decimal number written as text: an optional sign, digits with an optional fraction (or a
// fraction alone) and an optional exponent; "inf" and "nan" spellings are read too. Nothing for
// anything else, and nothing for a magnitude beyond the range of a double, which no caller
// here would accept either. Independent of the locale.

#include <charconv>
#include <optional>
#include <string_view>

namespace datasource {

inline std::optional<double> parse_decimal_text(std::string_view text) {
  // from_chars takes "-" but not "+"; a sign is never followed by another.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace datasource
