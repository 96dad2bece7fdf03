#include "tavio/platform/env_flag.h"

#include <cstdlib>
#include <string>

#include "base/utf8.h"

namespace tavio::platform {

bool env_flag_truthy(std::optional<std::string_view> value) {
  if (!value || value->empty()) return false;
  std::string lower(*value);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower != "0" && lower != "no" && lower != "off" && lower != "false";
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
