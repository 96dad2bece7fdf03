#include "base/log.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/log_text.h"

namespace base {

void log_line(std::string_view tag, std::string_view text) {
  std::string line;
  line.reserve(tag.size() + text.size() + 4);
  line += '[';
  line += tag;
  line += "] ";
  // Log lines carry names, comments, paths and error texts from documents and other files: their
  // control characters are escaped here, once for every line, so none can end the line early,
  // forge another "[tag]" line or reach the terminal as an escape sequence.
  line += escape_for_log(text);
  line += '\n';
  const char* p = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace base
