// Any text as the TZ rule that ends a compiled zone file. Whatever parses answers an offset of
// at most a day or so at any time, and a wall-clock time it resolves maps back to itself.
// The input is the rule, then optionally a zero byte and eight bytes of a time to ask about too.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/time/posix_tz_rule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  int64_t asked = 0;
  if (const size_t end = text.find('\0'); end != std::string_view::npos) {
    std::memcpy(&asked, text.data() + end + 1, std::min(sizeof asked, text.size() - end - 1));
    text = text.substr(0, end);
    // The zones ask only about years -32767 to 32767: about 1e12 seconds either side of 1970.
    asked %= 1'000'000'000'000;
  }
  const auto rule = base::PosixTzRule::parse(text);
  if (!rule) return 0;
  // 1900, 1970, 2024 in March and October, 2038, 2100 and 9999, and the time from the input.
  for (const int64_t t : {int64_t{-2208988800}, int64_t{0}, int64_t{1711846800}, int64_t{1729990800},
                          int64_t{2147483648}, int64_t{4102444800}, int64_t{253402300799}, asked}) {
    const int32_t offset = rule->offset_at(t);
    if (offset < -2 * 86400 || offset > 2 * 86400) std::abort();
    if (const auto instant = rule->resolve_local(t)) {
      if (*instant + rule->offset_at(*instant) != t) std::abort();
    }
  }
  return 0;
}
