/*
 * Converts between Unix times in seconds, held as doubles, and UTC calendar text or components,
 * built on the civil day-count arithmetic. Formatting first rounds to whole milliseconds with
 * saturation, then splits them into days and milliseconds of the day with floor division, so times
 * before 1970 fall on the right day. Parsing reads a loose ISO form through small strict helpers
 * for digits, decimals and separators, and lets the calendar refuse impossible dates.
 */
#include "base/time/utc.h"

#include <fmt/format.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

#include "base/time/civil.h"
#include "base/unicode_space.h"

namespace base {
namespace {

constexpr int64_t kMillisPerDay = 86'400'000;

// An optional "+" and at least one decimal digit, within the range of T.
template <class T>
std::optional<T> parse_unsigned_digits(std::string_view s) {
  // The digit loop below refuses a '-', which `from_chars` would accept for a signed T; a value
  // out of range comes back from `from_chars` as an error.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  T value{};
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc{} || ptr != s.data() + s.size()) return std::nullopt;
  return value;
}

// A decimal number: optional sign, digits with an optional fraction (or a fraction alone),
// optional exponent. Out-of-range values come back as infinity or zero, as strtod gives.
std::optional<double> parse_decimal(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t int_digits = 0, frac_digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++int_digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++frac_digits;
  }
  // At least one digit on either side of the point: "5." and ".5" pass, "." alone does not.
  if (int_digits == 0 && frac_digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  // `strtod_l` with a C locale always reads '.' as the decimal point, whatever the process locale
  // is; that locale is made only once.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  // `strtod_l` needs a NUL-terminated string, which a string_view does not promise.
  const std::string copy(s);
  return strtod_l(copy.c_str(), nullptr, c_locale);
}

// Splits at the first `sep`; the rest keeps any further separators.
std::pair<std::string_view, std::optional<std::string_view>> split_once(std::string_view s,
                                                                        char sep) {
  const size_t at = s.find(sep);
  if (at == std::string_view::npos) return {s, std::nullopt};
  return {s.substr(0, at), s.substr(at + 1)};
}

// The n-th piece (from 0) of `s` split at `sep`, or none when there are fewer pieces.
std::optional<std::string_view> piece(std::string_view s, char sep, size_t n) {
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) {
    const size_t at = s.find(sep, start);
    if (at == std::string_view::npos) return std::nullopt;
    start = at + 1;
  }
  const size_t end = s.find(sep, start);
  // The last piece runs to the end: piece("2024-03-05", '-', 2) is "05".
  return s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

}  // namespace

int64_t unix_millis_saturating(double unix_time) {
  if (std::isnan(unix_time)) return 0;
  const double ms = std::round(unix_time * 1000.0);  // half away from zero
  // 9223372036854775807.0 rounds to 2^63 as a double, so any value that would overflow the cast is
  // caught here.
  if (ms >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (ms <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(ms);
}

std::pair<std::string, std::string> split_utc_date_time(double unix_time) {
  const int64_t ms = unix_millis_saturating(unix_time);
  // Floor division puts -1 ms on day -1, at 86399999 ms into the day, giving 1969-12-31
  // 23:59:59.999.
  const int64_t days = floor_div(ms, kMillisPerDay);
  const int64_t ms_of_day = floor_mod(ms, kMillisPerDay);
  const CivilDate date = civil_from_days(days);
  std::string date_text = fmt::format("{:04}-{:02}-{:02}", date.year, date.month, date.day);
  std::string time_text =
      fmt::format("{:02}:{:02}:{:02}.{:03}", ms_of_day / 3'600'000, ms_of_day / 60'000 % 60,
                  ms_of_day / 1000 % 60, ms_of_day % 1000);
  return {std::move(date_text), std::move(time_text)};
}

std::string format_iso_utc(double unix_time) {
  auto [date, time] = split_utc_date_time(unix_time);
  return date + "T" + time + "Z";
}

std::string format_utc_tenths(double unix_time) {
  auto [date, time] = split_utc_date_time(unix_time);
  // The first 10 characters keep "hh:mm:ss.t": "23:59:59.999" becomes "23:59:59.9", cut rather
  // than rounded.
  return date + " " + time.substr(0, 10) + " +00:00";
}

std::optional<double> parse_iso_time(std::string_view text) {
  std::string_view s = trim_unicode_white_space(text);
  while (!s.empty() && s.back() == 'Z') s.remove_suffix(1);

  auto [date, time] = split_once(s, 'T');
  // A 'T' separator takes precedence; a space is used only when there is no 'T'.
  if (!time) std::tie(date, time) = split_once(s, ' ');
  if (!time) return std::nullopt;

  const auto year_text = piece(date, '-', 0);
  const auto month_text = piece(date, '-', 1);
  const auto day_text = piece(date, '-', 2);
  if (!year_text || !month_text || !day_text) return std::nullopt;
  const auto year = parse_unsigned_digits<int64_t>(*year_text);
  const auto month = parse_unsigned_digits<uint32_t>(*month_text);
  const auto day = parse_unsigned_digits<uint32_t>(*day_text);
  if (!year || !month || !day) return std::nullopt;

  const auto hour_text = piece(*time, ':', 0);
  const auto minute_text = piece(*time, ':', 1);
  if (!hour_text || !minute_text) return std::nullopt;
  const auto hour = parse_unsigned_digits<uint32_t>(*hour_text);
  const auto minute = parse_unsigned_digits<uint32_t>(*minute_text);
  if (!hour || !minute) return std::nullopt;
  double seconds = 0.0;
  // Seconds are optional and may carry a fraction or an exponent.
  if (const auto seconds_text = piece(*time, ':', 2)) {
    const auto parsed = parse_decimal(*seconds_text);
    if (!parsed) return std::nullopt;
    seconds = *parsed;
  }

  const auto days = days_from_civil(*year, *month, *day);
  if (!days) return std::nullopt;
  double result = static_cast<double>(*days) * 86400.0;
  result += static_cast<double>(*hour) * 3600.0;
  result += static_cast<double>(*minute) * 60.0;
  result += seconds;
  // A seconds field such as "1e999" reads as infinity in `strtod_l` and is refused here.
  if (!std::isfinite(result)) return std::nullopt;
  return result;
}

std::optional<double> unix_time_from_utc_components(int64_t year, uint32_t month, uint32_t day,
                                                    uint32_t hour, uint32_t minute,
                                                    uint32_t second, uint32_t millisecond) {
  const auto days = days_from_civil(year, month, day);
  // Unlike `parse_iso_time`, this checks every field against its range.
  if (!days || hour >= 24 || minute >= 60 || second >= 60 || millisecond >= 1000) {
    return std::nullopt;
  }
  double result = static_cast<double>(*days) * 86400.0 + static_cast<double>(hour) * 3600.0;
  result += static_cast<double>(minute) * 60.0;
  result += static_cast<double>(second);
  result += static_cast<double>(millisecond) / 1000.0;
  return result;
}

std::optional<TimeComponents> utc_components_from_unix_time(double unix_time) {
  if (!std::isfinite(unix_time)) return std::nullopt;
  const double ms_float = std::round(unix_time * 1000.0);
  // 9e18 stays below the int64 maximum of about 9.22e18, so the cast that follows is defined.
  if (std::fabs(ms_float) > 9e18) return std::nullopt;
  const auto ms = static_cast<int64_t>(ms_float);
  const CivilDate date = civil_from_days(floor_div(ms, kMillisPerDay));
  // `civil_from_days` does no range check, so the year is checked only after the conversion.
  if (date.year < kMinCalendarYear || date.year > kMaxCalendarYear) return std::nullopt;
  const int64_t ms_of_day = floor_mod(ms, kMillisPerDay);
  TimeComponents out;
  out.year = date.year;
  // Turns the 1-based calendar month back into the stored month, counted from 0.
  out.month = date.month - 1;
  out.date = date.day;
  out.hour = static_cast<uint32_t>(ms_of_day / 3'600'000);
  out.minute = static_cast<uint32_t>(ms_of_day / 60'000 % 60);
  out.second = static_cast<uint32_t>(ms_of_day / 1000 % 60);
  out.millisecond = static_cast<uint32_t>(ms_of_day % 1000);
  return out;
}

// Counts characters rather than bytes by skipping UTF-8 continuation bytes. At the first space,
// the text after it is returned when exactly 10 characters came before, as in "2024-03-05 12:00";
// otherwise the whole text is returned.
std::string strip_date_prefix(std::string_view text) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) == 0x80) continue;  // continuation bytes belong to the character before
    if (b == ' ') {
      return chars == 10 ? std::string(text.substr(i + 1)) : std::string(text);
    }
    ++chars;
  }
  return std::string(text);
}

}  // namespace base
