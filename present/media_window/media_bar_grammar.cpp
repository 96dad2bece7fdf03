/*
 * Parses the interpretation bar's typed file times and offsets by hand. Each piece is split on
 * separators, trimmed of Unicode white space and checked character by character before
 * std::from_chars converts it, so stray signs, inner spaces or words fail. Every failure yields an
 * empty optional.
 */
#include "present/media_window/media_bar_grammar.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/time/civil.h"
#include "base/unicode_space.h"

namespace present {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim(std::string_view text) { return base::trim_unicode_white_space(text); }

// Keeps empty pieces: "a::b" on ':' gives "a", "", "b", and an empty text gives one empty piece,
// which the readers then reject.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) break;
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

// A decimal integer, optionally led by "+"; a lone sign, other characters or a value that does
// not fit give none.
template <typename Integer>
std::optional<Integer> read_integer(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // Checking every character first rejects "-5", " 5" and a lone "+", which from_chars would
  // otherwise partly accept for signed types.
  for (char c : text) {
    if (!is_digit(c)) return std::nullopt;
  }
  Integer value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A value too big for the type fails here with result_out_of_range, as "4294967296" does for
  // uint32.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A decimal number: an optional sign, digits with an optional "." (at least one digit), and an
// optional exponent. Words such as "inf" and "nan" are not numbers here.
std::optional<double> read_decimal(std::string_view text) {
  std::string_view body = text;
  const bool plus = body.starts_with('+');
  if (plus) body.remove_prefix(1);
  // A minus is skipped only when no plus was removed, so "+-1" fails.
  std::size_t i = !plus && body.starts_with('-') ? 1 : 0;
  std::size_t digits = 0;
  while (i < body.size() && is_digit(body[i])) ++i, ++digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && is_digit(body[i])) ++i, ++digits;
  }
  // At least one digit before or after the point: "." and "-.e5" fail, while ".5" and "5." pass.
  if (digits == 0) return std::nullopt;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < body.size() && is_digit(body[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return std::nullopt;
  }
  // Anything left over, such as "1.5x" or "inf", fails.
  if (i != body.size()) return std::nullopt;
  // The reader takes an exponent's "+", not a leading one.
  double value = 0;
  const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (end != body.data() + body.size()) return std::nullopt;
  if (error == std::errc::result_out_of_range) return std::nullopt;  // beyond a double: not finite
  if (error != std::errc{}) return std::nullopt;
  return value;
}

struct Seconds {
  std::uint32_t whole = 0;
  std::uint32_t millisecond = 0;
};

// Digits, optionally followed by "." and one to three digits scaled to milliseconds.
std::optional<Seconds> read_seconds(std::string_view text) {
  const std::size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  // Whole seconds refuse the leading plus that read_integer would accept, so "+5" is not seconds.
  if (whole.empty() || whole.front() == '+') return std::nullopt;
  const auto seconds = read_integer<std::uint32_t>(whole);
  if (!seconds) return std::nullopt;
  if (dot == std::string_view::npos) return Seconds{*seconds, 0};
  const std::string_view fraction = text.substr(dot + 1);
  if (fraction.empty() || fraction.size() > 3) return std::nullopt;
  std::uint32_t millisecond = 0;
  // Pads the fraction to three digits: ".5" gives 500 ms, ".05" gives 50, ".123" gives 123.
  for (std::size_t i = 0; i < 3; ++i) {
    if (i < fraction.size() && !is_digit(fraction[i])) return std::nullopt;
    millisecond = millisecond * 10 + (i < fraction.size() ? static_cast<std::uint32_t>(fraction[i] - '0') : 0);
  }
  return Seconds{*seconds, millisecond};
}

}  // namespace

std::optional<base::TimeComponents> parse_file_time(std::string_view text) {
  text = trim(text);
  // Splits at the first space, else the first "T", else "t"; "2024-06-01T14:03" splits at the T.
  std::size_t split_at = text.find(' ');
  if (split_at == std::string_view::npos) split_at = text.find('T');
  if (split_at == std::string_view::npos) split_at = text.find('t');
  if (split_at == std::string_view::npos) return std::nullopt;

  std::string_view date = trim(text.substr(0, split_at));
  const std::string_view time = trim(text.substr(split_at + 1));
  // The year's minus is removed before splitting on '-' so that "-0044-03-15" still gives three
  // pieces, and it is restored afterwards.
  const bool negative_year = date.starts_with('-');
  if (negative_year) date.remove_prefix(1);
  const std::vector<std::string_view> date_pieces = split(date, '-');
  if (date_pieces.size() != 3) return std::nullopt;
  auto year = read_integer<std::int64_t>(trim(date_pieces[0]));
  const auto month = read_integer<std::uint32_t>(trim(date_pieces[1]));
  const auto day = read_integer<std::uint32_t>(trim(date_pieces[2]));
  if (!year || !month || !day) return std::nullopt;
  if (negative_year) *year = -*year;
  if (!base::is_valid_calendar_date(*year, *month, *day)) return std::nullopt;

  const std::vector<std::string_view> time_pieces = split(time, ':');
  // Seconds are optional: "14:03" has two pieces and keeps zero seconds and milliseconds.
  if (time_pieces.size() < 2 || time_pieces.size() > 3) return std::nullopt;
  const auto hour = read_integer<std::uint32_t>(trim(time_pieces[0]));
  const auto minute = read_integer<std::uint32_t>(trim(time_pieces[1]));
  std::optional<Seconds> seconds = Seconds{};
  if (time_pieces.size() == 3) seconds = read_seconds(trim(time_pieces[2]));
  if (!hour || !minute || !seconds || *hour > 23 || *minute > 59 || seconds->whole > 59) return std::nullopt;

  base::TimeComponents components;
  components.year = *year;
  // The stored month counts from 0, so "06" becomes 5.
  components.month = *month - 1;
  components.date = *day;
  components.hour = *hour;
  components.minute = *minute;
  components.second = seconds->whole;
  components.millisecond = seconds->millisecond;
  return components;
}

// The sign is taken once here; what remains must start with a digit or a point, so "--1" and "+-1"
// fail.
std::optional<double> parse_offset_text(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  double sign = 1;
  if (text.front() == '-' || text.front() == '+') {
    sign = text.front() == '-' ? -1 : 1;
    text.remove_prefix(1);
  }
  if (text.empty() || !(is_digit(text.front()) || text.front() == '.')) return std::nullopt;

  double value = 0;
  if (text.find(':') != std::string_view::npos) {
    const std::vector<std::string_view> pieces = split(text, ':');
    if (pieces.size() > 3) return std::nullopt;
    double whole = 0;
    // Every piece but the last is a whole number, and each after the first is below 60. For
    // "1:02:03.5": whole = 1*60+2 = 62, value = 62*60+3.5 = 3723.5; "-1:30" gives -90.
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
      const auto piece = read_integer<std::uint32_t>(trim(pieces[i]));
      if (!piece || (i > 0 && *piece > 59)) return std::nullopt;
      whole = whole * 60 + *piece;
    }
    const auto last = read_decimal(trim(pieces.back()));
    // The last piece is a decimal in [0, 60), so "1:60" fails and "1:59.9" passes.
    if (!last || !std::isfinite(*last) || *last < 0 || *last >= 60) return std::nullopt;
    value = whole * 60 + *last;
  } else {
    const auto number = read_decimal(text);
    if (!number) return std::nullopt;
    value = *number;
  }
  if (!std::isfinite(value)) return std::nullopt;
  return sign * value;
}

}  // namespace present
