/*
 * Writes numbers as JSON text. For a float, std::to_chars gives the shortest round-trip digits in
 * scientific form. append_float splits these into a sign, a digit string and an exponent, and
 * lay_out then places the decimal point. lay_out uses plain decimal notation for moderate
 * exponents and exponent notation beyond them. Integers go straight through std::to_chars.
 */
#include "base/json/number_text.h"

#include <charconv>
#include <cmath>

namespace base::json {
namespace {

// Lays out shortest digits (no leading zeros) with decimal exponent `point`: the value is
// 0.DIGITS x 10^point.
void lay_out(std::string& out, bool negative, const char* digits, int n, int point) {
  if (negative) out += '-';
  // This branch handles a whole number with at most 16 integer digits. For 1.5e3, digits are "15"
  // and point is 4, so "15", two zeros and ".0" give "1500.0".
  if (n <= point && point <= 16) {
    out.append(digits, static_cast<size_t>(n));
    out.append(static_cast<size_t>(point - n), '0');
    out += ".0";
  } else if (0 < point && point <= 16) {
    out.append(digits, static_cast<size_t>(point));
    out += '.';
    out.append(digits + point, static_cast<size_t>(n - point));
  } else if (-5 < point && point <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-point), '0');
    out.append(digits, static_cast<size_t>(n));
  } else {
    out += digits[0];
    if (n > 1) {
      out += '.';
      out.append(digits + 1, static_cast<size_t>(n - 1));
    }
    // The exponent printed is point - 1 because the digits are placed as d.ddd, not 0.dddd. For
    // example, 1e16 has point 17 and prints "1e16".
    out += 'e';
    char buf[8];
    auto r = std::to_chars(buf, buf + sizeof buf, point - 1);
    out.append(buf, r.ptr);
  }
}

template <class F>
void append_float(std::string& out, F value) {
  // Both zeros are written here, keeping their sign: -0.0 stays "-0.0".
  if (value == 0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  // Scientific shortest form: "d.ddde+XX".
  char buf[40];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const char* p = buf;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  char digits[24];
  int n = 0;
  while (p < r.ptr && *p != 'e') {
    if (*p != '.') digits[n++] = *p;
    ++p;
  }
  // The exponent: "e", a sign, digits; the buffer is not terminated.
  ++p;
  bool negative_exponent = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  int exponent = 0;
  std::from_chars(p, r.ptr, exponent);
  if (negative_exponent) exponent = -exponent;
  // to_chars gives d.ddd x 10^exponent. That equals 0.dddd x 10^(exponent+1), which is the form
  // lay_out takes.
  lay_out(out, negative, digits, n, exponent + 1);
}

}  // namespace

void append_f64(std::string& out, double value) { append_float(out, value); }
void append_f32(std::string& out, float value) { append_float(out, value); }

void append_u64(std::string& out, uint64_t value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

void append_i64(std::string& out, int64_t value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

std::string format_f64(double value) {
  std::string s;
  append_f64(s, value);
  return s;
}

}  // namespace base::json
