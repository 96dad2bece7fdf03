/*
 * Reads the command-line words into LaunchOptions one option at a time, using parse_number for
 * numeric values.
 */
#include "tavio/app/launch_options.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace tavio {

std::optional<double> parse_number(std::string_view text) {
  // Leading whitespace is refused here because strtod would otherwise skip it.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
  // strtod also reads hexadecimal numbers; decimal text only.
  for (char c : text) {
    if (c == 'x' || c == 'X') return std::nullopt;
  }
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  // The whole text must be consumed: "2.5" gives 2.5, while "2.5s" gives none.
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  return value;
}

LaunchOptions parse_launch_options(std::span<const std::string_view> words) {
  LaunchOptions options;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = words[i];
    // An option that comes last has no value. "--secs" at the end leaves run_seconds empty, and so
    // does a value that is not a number.
    const bool has_value = i + 1 < words.size();
    if (word == "--offscreen") {
      options.headless = true;
    } else if (word == "--secs") {
      options.run_seconds.reset();
      if (has_value) options.run_seconds = parse_number(words[++i]);
    } else if (word == "--capture") {
      // A capture always runs headless, even without a name.
      options.headless = true;
      options.capture_name.reset();
      if (has_value) options.capture_name = std::string(words[++i]);
    } else if (word == "--capture-dir") {
      if (has_value) options.capture_dir = std::string(words[++i]);
    } else if (word == "--open") {
      options.open_path.reset();
      if (has_value) options.open_path = std::string(words[++i]);
    } else if (word.starts_with("--")) {
      // Not an option of this program: ignored, takes no value.
    } else {
      options.open_path = std::string(word);
    }
  }
  return options;
}

}  // namespace tavio
