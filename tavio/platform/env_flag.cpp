/*
 * Reads environment switches as yes/no: env_text gives a variable's value only when it is set and
 * valid UTF-8, and env_flag_truthy turns absent or blank text into false before asking
 * is_off_word. That check is needed because is_off_word returns false for blank text.
 */
#include "tavio/platform/env_flag.h"

#include <cstdlib>
#include <string>

#include "base/utf8.h"

namespace tavio::platform {

namespace {

constexpr std::string_view kBlanks = " \t\n\r\f\v";

}  // namespace

bool is_off_word(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return false;
  // The word runs from the first to the last non-blank, then is lowered in ASCII only: "  Off\t"
  // becomes "off", an off word, while "offf" or "nein" count as on.
  std::string word(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
  for (char& c : word) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return word == "0" || word == "no" || word == "off" || word == "false";
}

bool env_flag_truthy(std::optional<std::string_view> value) {
  if (!value || value->find_first_not_of(kBlanks) == std::string_view::npos) return false;
  return !is_off_word(*value);
}

std::optional<std::string_view> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  const std::string_view text(value);
  // Valid UTF-8 is exactly the text that its lossy reading leaves unchanged.
  if (base::utf8_lossy(text) != text) return std::nullopt;
  return text;
}

}  // namespace tavio::platform
