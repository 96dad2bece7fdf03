#pragma once
// Tagged log lines on standard error: "[tavio] text". Each line is written with one
// write call so lines from several threads never interleave, and its text is escaped as
// escape_for_log does: a line is always one line, whatever the texts it quotes hold.

#include <fmt/format.h>

#include <string_view>

namespace base {

void log_line(std::string_view tag, std::string_view text);

template <class... Args>
void log(std::string_view tag, fmt::format_string<Args...> format, Args&&... args) {
  log_line(tag, fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace base
