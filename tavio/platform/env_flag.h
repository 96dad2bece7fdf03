#pragma once
// Environment switches read as yes/no.

#include <optional>
#include <string_view>

namespace tavio::platform {

// Whether the text, trimmed of blanks and in any ASCII case, is "0", "no", "off" or "false".
bool is_off_word(std::string_view text);

// False when absent, blank, or an off word; true otherwise.
bool env_flag_truthy(std::optional<std::string_view> value);

// The variable's value; none when it is unset or not valid UTF-8.
std::optional<std::string_view> env_text(const char* name);

}  // namespace tavio::platform
