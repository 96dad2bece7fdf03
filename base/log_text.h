#pragma once
// Texts from outside (paths, environment values, error texts) made safe for a log line: no
// control character reaches the terminal as itself.

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace base {

// Writes `text` to `out` escaped as escape_for_log does (with quotes also `"`), runs of plain
// bytes at once; returns the iterator past what it wrote. A long text is written where it goes
// instead of being built aside first.
template <class Out>
Out write_escaped_for_log(Out out, std::string_view text, bool quotes = false) {
  const char* run = text.data();
  const char* const end = text.data() + text.size();
  for (const char* p = run; p != end; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    const bool plain = byte >= 0x20 && byte != 0x7f && byte != '\\' && !(quotes && byte == '"');
    if (plain) continue;
    out = std::copy(run, p, out);
    char escaped[5] = {'\\', static_cast<char>(byte), 0, 0, 0};
    if (byte == '\n') {
      escaped[1] = 'n';
    } else if (byte == '\r') {
      escaped[1] = 'r';
    } else if (byte == '\t') {
      escaped[1] = 't';
    } else if (byte != '\\' && byte != '"') {
      std::snprintf(escaped + 1, 4, "x%02x", byte);
    }
    out = std::copy(escaped, escaped + std::char_traits<char>::length(escaped), out);
    run = p + 1;
  }
  return std::copy(run, end, out);
}

// Control characters and backslashes escaped ("\n", "\t", "\x1b", "\\").
std::string escape_for_log(std::string_view text);

// The same between double quotes, with the quotes inside escaped too: "a \"b\"\n".
std::string quoted_for_log(std::string_view text);

// A foreign text as a fmt::format argument: written escaped as escape_for_log does, straight
// into the text being formatted, so that a long one is not first copied aside.
struct ForLog {
  std::string_view text;
};
inline ForLog for_log(std::string_view text) { return {text}; }

}  // namespace base

template <>
struct fmt::formatter<base::ForLog> {
  constexpr auto parse(format_parse_context& ctx) { return ctx.begin(); }
  template <class Context>
  auto format(const base::ForLog& shown, Context& ctx) const {
    return base::write_escaped_for_log(ctx.out(), shown.text);
  }
};
