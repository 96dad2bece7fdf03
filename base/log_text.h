#pragma once
// Texts from outside (paths, environment values, error texts) made safe for a log line: no
// control character (C0, DEL or C1) and no byte of broken UTF-8 reaches the terminal as itself.

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "base/utf8.h"

namespace base {

// Writes `text` to `out` escaped as escape_for_log does (with quotes also `"`), runs of plain
// bytes at once; returns the iterator past what it wrote. A long text is written where it goes
// instead of being built aside first.
template <class Out>
Out write_escaped_for_log(Out out, std::string_view text, bool quotes = false) {
  const char* run = text.data();
  const char* const end = text.data() + text.size();
  const char* p = run;
  while (p != end) {
    const auto byte = static_cast<unsigned char>(*p);
    // Beyond ASCII a whole character is plain, except the C1 controls (U+0080 to U+009F: a
    // terminal takes U+009B as the start of an escape sequence, as it does ESC "[").
    std::size_t length = 1;
    bool plain = byte >= 0x20 && byte != 0x7f && byte != '\\' && !(quotes && byte == '"');
    if (byte >= 0x80) {
      length = utf8_valid_length(text, static_cast<std::size_t>(p - text.data()));
      const bool c1_control = length == 2 && byte == 0xC2 && static_cast<unsigned char>(p[1]) < 0xA0;
      plain = length > 0 && !c1_control;
    }
    if (plain) {
      p += length;
      continue;
    }
    out = std::copy(run, p, out);
    char escaped[7] = {'\\', static_cast<char>(byte), 0, 0, 0, 0, 0};
    if (byte == '\n') {
      escaped[1] = 'n';
    } else if (byte == '\r') {
      escaped[1] = 'r';
    } else if (byte == '\t') {
      escaped[1] = 't';
    } else if (length == 2) {
      // A C1 control as its code point; a byte that is not part of a valid character is
      // written as the byte below.
      std::snprintf(escaped + 1, 6, "u%04x", static_cast<unsigned char>(p[1]));
    } else if (byte != '\\' && byte != '"') {
      std::snprintf(escaped + 1, 4, "x%02x", byte);
    }
    out = std::copy(escaped, escaped + std::char_traits<char>::length(escaped), out);
    p += length == 0 ? 1 : length;
    run = p;
  }
  return std::copy(run, end, out);
}

// Control characters and backslashes escaped ("\n", "\t", "\x1b", "\\"), C1 controls by their
// code point ("\u009b") and each byte that is not part of valid UTF-8 as that byte ("\xff").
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
