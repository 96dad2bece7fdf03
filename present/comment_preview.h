#pragma once
// A comment shortened to one safe line for menus and questions.

#include <string>
#include <string_view>

namespace present {

// Direction controls dropped, other control characters and line or paragraph separators made
// blanks, white space trimmed from both ends, at most 50 code points (then "…").
std::string comment_preview_text(std::string_view text);

}  // namespace present
