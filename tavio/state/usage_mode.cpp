/*
 * Converts the usage-reporting mode to its written word and back; parsing trims ASCII whitespace,
 * lower-cases ASCII letters and looks the word up in a fixed table.
 */
#include "tavio/state/usage_mode.h"

#include <array>
#include <string>

namespace tavio {

// Auto, and any value outside the listed cases, is written as auto.
std::string_view usage_mode_word(UsageMode mode) {
  switch (mode) {
    case UsageMode::Development: return "development";
    case UsageMode::Off: return "off";
    default: return "auto";
  }
}

std::optional<UsageMode> parse_usage_mode(std::string_view text) {
  constexpr std::string_view blanks = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(blanks);
  // An empty text, or one of blanks only, is Off.
  if (first == std::string_view::npos) return UsageMode::Off;
  // Example: two spaces, On, a space and a newline give first 2 and last 3, so the word is On,
  // lower-cased to on, which gives Auto.
  text = text.substr(first, text.find_last_not_of(blanks) - first + 1);
  std::string word(text);
  for (char& c : word) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  struct Row {
    std::string_view word;
    UsageMode mode;
  };
  static constexpr std::array<Row, 12> rows{{
      {"0", UsageMode::Off},     {"no", UsageMode::Off},     {"off", UsageMode::Off},
      {"false", UsageMode::Off}, {"1", UsageMode::Auto},     {"on", UsageMode::Auto},
      {"yes", UsageMode::Auto},  {"auto", UsageMode::Auto},  {"true", UsageMode::Auto},
      {"dev", UsageMode::Development}, {"development", UsageMode::Development}, {"", UsageMode::Off},
  }};
  for (const Row& row : rows) {
    if (row.word == word) return row.mode;
  }
  return std::nullopt;
}

}  // namespace tavio
