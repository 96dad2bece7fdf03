#pragma once
// ASCII-only case folding and blank trimming, for words of formats and protocols (extensions,
// keys, schemes): A-Z fold to a-z and every other byte stays as it is; the blanks are space,
// tab, line feed, carriage return, form feed and vertical tab. Text a person wrote takes the
// Unicode rules (unicode_case.h, unicode_space.h) instead.

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

inline bool ascii_equal_ignore_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// `text` without the ASCII blanks at either end.
inline std::string_view trim_ascii_blanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

}  // namespace base
