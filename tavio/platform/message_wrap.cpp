#include "tavio/platform/message_wrap.h"

#include "base/utf8.h"

namespace tavio::platform {
namespace {

// The byte after the first `characters` characters of `line`; its size when it has no more.
std::size_t after_characters(std::string_view line, std::size_t characters) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < characters && at < line.size(); ++n) base::utf8_next(line, at);
  return at;
}

void append_wrapped_line(std::string& out, std::string_view line, std::size_t characters) {
  for (;;) {
    const std::size_t end = after_characters(line, characters);
    if (end == line.size()) break;
    // A space right after the last character that fits still ends the line.
    const std::size_t space = line.rfind(' ', end);
    if (space != std::string_view::npos && space > 0) {
      out.append(line.substr(0, space)).push_back('\n');
      line.remove_prefix(space + 1);
    } else {
      out.append(line.substr(0, end)).push_back('\n');
      line.remove_prefix(end);
    }
  }
  out.append(line);
}

}  // namespace

std::string wrap_message_text(std::string_view text, std::size_t characters) {
  if (characters == 0) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / characters + 1);
  for (;;) {
    const std::size_t newline = text.find('\n');
    append_wrapped_line(out, text.substr(0, newline), characters);
    if (newline == std::string_view::npos) return out;
    out.push_back('\n');
    text.remove_prefix(newline + 1);
  }
}

}  // namespace tavio::platform
