/*
 * Builds escaped log texts in a string reserved to the input's length; the quoted form adds
 * surrounding quotes and escapes the inner ones.
 */
#include "base/log_text.h"

#include <iterator>

namespace base {

std::string escape_for_log(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  write_escaped_for_log(std::back_inserter(out), text);
  return out;
}

std::string quoted_for_log(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  write_escaped_for_log(std::back_inserter(out), text, true);
  out += '"';
  return out;
}

}  // namespace base
