#pragma once
// Full Unicode lower-casing of UTF-8 text (language-neutral rules), for names compared
// without regard to case.

#include <string>
#include <string_view>

namespace base {

std::string unicode_lower(std::string_view text);

}  // namespace base
