/*
 * Builds the failure texts the JSON readers throw. Each fail_ helper formats a message from a
 * description of the value met and what was expected, then throws it as a Failure through fail.
 * The found_ helpers make that description and include the value itself, so the message shows what
 * the text held.
 */
#include "base/json/failure.h"

#include <fmt/format.h>

#include <cmath>

#include "base/json/number_text.h"

namespace base::json {

void fail(std::string message) { throw Failure{std::move(message)}; }

std::string found_uint(uint64_t v) { return fmt::format("integer `{}`", v); }
std::string found_int(int64_t v) { return fmt::format("integer `{}`", v); }
std::string found_bool(bool v) { return v ? "boolean `true`" : "boolean `false`"; }

// Finite floats go through append_f64, so 3 is shown as `3.0`. NaN and the infinities have no JSON
// digits, so they are named instead.
std::string found_float(double v) {
  std::string text = "floating point `";
  if (std::isfinite(v)) {
    append_f64(text, v);
  } else {
    text += std::isnan(v) ? "NaN" : (v < 0 ? "-inf" : "inf");
  }
  text += '`';
  return text;
}

std::string found_string(std::string_view s) {
  // The text in double quotes with its special characters escaped.
  std::string out = "string \"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

void fail_invalid_type(std::string_view found, std::string_view expectation) {
  fail(fmt::format("invalid type: {}, expected {}", found, expectation));
}

void fail_invalid_value(std::string_view found, std::string_view expectation) {
  fail(fmt::format("invalid value: {}, expected {}", found, expectation));
}

void fail_invalid_length(size_t n, std::string_view expectation) {
  fail(fmt::format("invalid length {}, expected {}", n, expectation));
}

void fail_missing_field(std::string_view member) { fail(fmt::format("missing field `{}`", member)); }
void fail_duplicate_field(std::string_view member) { fail(fmt::format("duplicate field `{}`", member)); }

}  // namespace base::json
