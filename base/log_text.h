#pragma once
// Texts from outside (paths, environment values, error texts) made safe for a log line: no
// control character reaches the terminal as itself.

#include <string>
#include <string_view>

namespace base {

// Control characters and backslashes escaped ("\n", "\t", "\x1b", "\\").
std::string escape_for_log(std::string_view text);

// The same between double quotes, with the quotes inside escaped too: "a \"b\"\n".
std::string quoted_for_log(std::string_view text);

}  // namespace base
