#pragma once
// Environment switches read as yes/no.

#include <optional>
#include <string_view>

namespace tavio::platform {

// False when absent, empty, or one of "0", "no", "off", "false" (any ASCII case); true otherwise.
bool env_flag_truthy(std::optional<std::string_view> value);

// The variable's value; none when it is unset or not valid UTF-8.
std::optional<std::string_view> env_text(const char* name);

}  // namespace tavio::platform
