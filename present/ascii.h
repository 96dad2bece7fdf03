#pragma once
// ASCII-only case folding (A-Z equal a-z, every other byte compares exactly): base's, under
// the names the presentation's code calls it by.

#include "base/ascii_text.h"

namespace present {

using base::ascii_equal_ignore_case;
using base::ascii_lower;

}  // namespace present
