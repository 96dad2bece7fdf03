/*
 * Parses and checks the export dialog's times and estimates the output file's size. A wall-clock
 * entry "HH:MM[:SS.fff]" becomes an instant on the reference instant's date in the chosen zone. It
 * is then shifted by whole days to lie within 12 hours of the reference. The start and end are
 * checked against the footage bounds, clamped into them and passed to `build_export_settings`.
 * Sizes come from the bitrates and are written in decimal units.
 */
#include "present/export/export_range.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "base/ascii_text.h"
#include "base/number_text.h"
#include "base/time/utc.h"
#include "base/time/zones.h"
#include "present/clamp.h"

namespace present {
namespace {

// Digits with an optional fraction ("5", "05.25", "7.", ".5"); an optional leading "+".
std::optional<double> read_seconds(std::string_view text) {
  // After an optional "+", only digits and at most one point are allowed; a lone "." has no digits
  // and is rejected.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::size_t digits = 0;
  bool point = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;
  double value = 0;
  // The whole text must be consumed by `from_chars`.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

struct LocalDate {
  std::int64_t year = 0;
  std::uint32_t month = 1;
  std::uint32_t day = 1;
};

// "YYYY-MM-DD", the year possibly signed.
std::optional<LocalDate> read_date(std::string_view text) {
  // The separators are found from the right, so a year's leading minus is not taken for one.
  // Example: in "-0044-03-15" the separators sit at 8 and 5, giving the year "-0044".
  const auto second = text.rfind('-');
  if (second == std::string_view::npos || second == 0) return std::nullopt;
  const auto first = text.rfind('-', second - 1);
  if (first == std::string_view::npos || first == 0) return std::nullopt;
  std::string_view year_text = text.substr(0, first);
  const bool negative = year_text.front() == '-';
  if (negative) year_text.remove_prefix(1);
  const auto year = base::read_unsigned_decimal(year_text);
  const auto month = base::read_unsigned_decimal(text.substr(first + 1, second - first - 1));
  const auto day = base::read_unsigned_decimal(text.substr(second + 1));
  if (!year || !month || !day || *year > 1'000'000 || *month > 12 || *day > 31) return std::nullopt;
  return LocalDate{negative ? -std::int64_t(*year) : std::int64_t(*year), std::uint32_t(*month), std::uint32_t(*day)};
}

}  // namespace

std::optional<double> parse_clock_entry(const std::optional<std::string>& zone, std::string_view text,
                                        double reference) {
  // Splits on colons and trims each piece. "12:30" gives two pieces, and "1:2:3:4" is rejected
  // below.
  std::vector<std::string_view> pieces;
  std::string_view rest = base::trim_ascii_blanks(text);
  while (true) {
    const auto colon = rest.find(':');
    pieces.push_back(base::trim_ascii_blanks(rest.substr(0, colon)));
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  if (pieces.size() < 2 || pieces.size() > 3) return std::nullopt;
  const auto hour = base::read_unsigned_decimal(pieces[0]);
  const auto minute = base::read_unsigned_decimal(pieces[1]);
  // Without a third piece the seconds are 0.
  const auto seconds = pieces.size() == 3 ? read_seconds(pieces[2]) : std::optional<double>(0.0);
  if (!hour || !minute || !seconds) return std::nullopt;
  if (*hour >= 24 || *minute >= 60 || !(*seconds >= 0 && *seconds < 60) || !std::isfinite(reference)) {
    return std::nullopt;
  }
  // The date is read from the first part that `clock_parts` gives for the reference, in the
  // "YYYY-MM-DD" form.
  const std::optional<LocalDate> date = read_date(clock_parts(zone, reference).first);
  if (!date) return std::nullopt;
  const double whole = std::floor(*seconds);
  // Milliseconds are rounded from the fraction. Example: 5.2506 gives 5 whole seconds and 251 ms.
  const double millis = std::clamp(std::round((*seconds - whole) * 1000), 0.0, 4294967295.0);
  const auto h = std::uint32_t(*hour), m = std::uint32_t(*minute), s = std::uint32_t(whole);
  std::optional<double> instant;
  const bool year_fits = date->year >= std::numeric_limits<std::int32_t>::min() &&
                         date->year <= std::numeric_limits<std::int32_t>::max();
  // The local conversion is tried only with a zone and a year that fits in 32 bits. Otherwise, or
  // when it fails, the components are read as UTC.
  if (zone && year_fits) {
    instant = base::unix_time_from_local_components(date->year, date->month, date->day, h, m, s,
                                                    std::uint32_t(millis), *zone);
  }
  if (!instant) {
    instant = base::unix_time_from_utc_components(date->year, date->month, date->day, h, m, s, std::uint32_t(millis));
  }
  if (!instant) return std::nullopt;
  // Whole days move the instant to within 12 hours of the reference. Example: with the reference
  // at 23:50, an entry of 00:10 on the same date is 23 h 40 min earlier, so one day is added and
  // it lands 20 minutes after.
  double t = *instant;
  while (t - reference > 43200) t -= 86400;
  while (reference - t > 43200) t += 86400;
  return t;
}

// Ordered with fmin and fmax, so a footage end before its start still gives a proper range.
TimeRange footage_bounds(const ExportDialogState& state) {
  return {std::fmin(state.footage_start, state.footage_end), std::fmax(state.footage_start, state.footage_end)};
}

// Example: footage from 100 to 200 clamps 50..150 to 100..150. A range of 250..300 clamps to
// 200..200 and gives none.
std::optional<TimeRange> clamped_export_range(const ExportDialogState& state) {
  const TimeRange footage = footage_bounds(state);
  if (!std::isfinite(state.start) || !std::isfinite(state.end) || !std::isfinite(footage.start) ||
      !std::isfinite(footage.end) || state.start > state.end) {
    return std::nullopt;
  }
  const double start = std::clamp(state.start, footage.start, footage.end);
  const double end = std::clamp(state.end, footage.start, footage.end);
  if (start >= end) return std::nullopt;
  return TimeRange{start, end};
}

// The order of the checks picks the message: non-finite input first, then a reversed range, then a
// range wholly outside the footage (ending exactly at the footage start counts as outside), then a
// range that is empty after clamping.
base::Result<TimeRange> checked_export_range(const ExportDialogState& state) {
  if (!std::isfinite(state.start) || !std::isfinite(state.end) || !std::isfinite(state.footage_start) ||
      !std::isfinite(state.footage_end)) {
    return base::make_error("Enter a start and end time as HH:MM:SS.");
  }
  if (state.start > state.end) return base::make_error("The end time is before the start time.");
  const TimeRange footage = footage_bounds(state);
  if (state.end <= footage.start || state.start >= footage.end) {
    return base::make_error("That range lies outside this media group.");
  }
  const std::optional<TimeRange> range = clamped_export_range(state);
  if (!range) return base::make_error("The start and end times are the same.");
  return *range;
}

base::Result<ExportSettings> validate_export_range(const ExportDialogState& state) {
  auto range = checked_export_range(state);
  if (!range.ok()) return std::move(range).take_error();
  return build_export_settings(state, range->start, range->end);
}

// Bits per second times seconds, divided by 8. Example: 10 s at 8,000,000 bit/s without audio
// gives 10,000,000 bytes. The result saturates at the largest uint64.
std::uint64_t estimate_export_bytes(double seconds, std::uint32_t video_bitrate, bool include_audio) {
  if (!std::isfinite(seconds) || !(seconds > 0)) return 0;
  const double rate = double(video_bitrate) + (include_audio ? double(kDefaultAacBitrate) : 0.0);
  const double bytes = std::round(seconds * rate * 0.125);
  if (!(bytes > 0)) return 0;
  if (bytes >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(bytes);
}

namespace {

// Two decimals of GB from 10^9 bytes; below that MB from 10^6, else kB, written by `amount`.
template <class Amount>
std::string size_text(std::uint64_t bytes, Amount amount) {
  // Example: 1,500,000,000 bytes gives "1.50 GB", and 2,400,000 bytes gives "2 MB" in the whole
  // form.
  const double b = double(bytes);
  if (bytes >= 1'000'000'000) return fmt::format("{:.2f} GB", b / 1e9);
  if (bytes >= 1'000'000) return amount(b / 1e6) + " MB";
  return amount(b / 1e3) + " kB";
}

}  // namespace

// MB and kB are shown with no decimals.
std::string whole_size_text(std::uint64_t bytes) {
  return size_text(bytes, [](double v) { return fmt::format("{:.0f}", v); });
}

// MB and kB are written by `base::plain_number`.
std::string exact_size_text(std::uint64_t bytes) {
  return size_text(bytes, [](double v) { return base::plain_number(v); });
}

}  // namespace present
