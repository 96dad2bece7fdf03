/*
 * Turns QuickTime and movie-header date texts into KnownTimestamp candidates. A text loses its
 * optional trailing UTC offset, the rest is read as a date-time and made into Unix seconds, and
 * those become wall-clock components in a zone: a fixed Etc/GMT zone derived from a whole-hour
 * offset for the Apple creation date, UTC for encoded and tagged dates. quicktime_candidates
 * gathers them in a fixed order, and the time-code candidate, built last, may take its date from
 * those gathered before it.
 */
#include "datasource/timestamps/quicktime_times.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "base/time/civil.h"
#include "base/time/utc.h"
#include "base/time/zones.h"

namespace datasource {
namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Counts UTF-8 code points by skipping continuation bytes, whose top two bits are 10.
std::size_t char_count(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The last `n` characters (not bytes) of the text.
std::string_view last_chars(std::string_view s, std::size_t n) {
  // Walks back from the end counting lead bytes; a text with fewer than `n` characters is returned
  // whole.
  std::size_t start = s.size();
  for (std::size_t seen = 0; start > 0 && seen < n;) {
    --start;
    if ((static_cast<unsigned char>(s[start]) & 0xC0) != 0x80) ++seen;
  }
  return s.substr(start);
}

// Decimal digits only, within 32 bits.
std::optional<std::uint32_t> whole_number(std::string_view s) {
  // Signs, blanks and empty text are rejected; from_chars fails past 4294967295, so "4294967296"
  // gives nothing.
  if (s.empty()) return std::nullopt;
  for (char c : s)
    if (!is_ascii_digit(c)) return std::nullopt;
  std::uint32_t v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{}) return std::nullopt;
  return v;
}

struct SplitOffset {
  std::string_view date_time;
  std::int64_t offset_seconds = 0;
};

// Splits a trailing "Z", +HH:MM, +HHMM or +HH (or the same with "-") off a date-time text.
SplitOffset split_offset_suffix(std::string_view text) {
  if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) return {text.substr(0, text.size() - 1), 0};
  const std::size_t total = char_count(text);
  // Tries "+HH:MM", then "+HHMM", then "+HH".
  for (std::size_t n : {6, 5, 3}) {
    // At least 13 characters must precede the suffix, so the "-DD" ending a bare date is never
    // read as an offset.
    if (total < n + 13) continue;
    const std::string_view tail = last_chars(text, n);
    if (tail.front() != '+' && tail.front() != '-') continue;
    const std::string_view body = tail.substr(1);
    std::optional<std::uint32_t> hours, minutes;
    // "2024-05-06T10:00:00+02:00" takes the colon path with hours 2 and minutes 0, giving an
    // offset of 7200 and leaving the first 19 characters as the date-time.
    if (const std::size_t colon = body.find(':'); colon != std::string_view::npos) {
      hours = whole_number(body.substr(0, colon));
      minutes = whole_number(body.substr(colon + 1));
    } else if (n == 5) {
      hours = whole_number(body.substr(0, 2));
      minutes = whole_number(body.substr(2));
    } else {
      hours = whole_number(body);
      minutes = 0;
    }
    // An out-of-range or non-numeric tail moves on to the shorter form; when none fits, the text
    // is returned unchanged with offset 0.
    if (!hours || !minutes || *hours > 23 || *minutes > 59) continue;
    const std::int64_t sign = tail.front() == '-' ? -1 : 1;
    return {text.substr(0, text.size() - tail.size()), sign * (*hours * 3600 + *minutes * 60)};
  }
  return {text, 0};
}

struct DateTime {
  std::int64_t year;
  std::uint32_t month, day, hour, minute, second, millisecond;
};

// YYYY-MM-DD, a blank or "T" or "t", HH:MM:SS, then an optional "." or "," and fraction digits.
std::optional<DateTime> read_date_time(std::string_view s) {
  // Fields sit at fixed positions, so every part needs two digits and the year four.
  if (s.size() < 19) return std::nullopt;
  auto num = [&](std::size_t at, std::size_t len) -> std::optional<std::uint32_t> {
    return whole_number(s.substr(at, len));
  };
  if (s[4] != '-' || s[7] != '-' || (s[10] != ' ' && s[10] != 'T' && s[10] != 't') || s[13] != ':' || s[16] != ':')
    return std::nullopt;
  auto y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2), se = num(17, 2);
  if (!y || !mo || !d || !h || !mi || !se) return std::nullopt;
  std::uint32_t ms = 0;
  if (s.size() > 19 && (s[19] == '.' || s[19] == ',')) {
    std::size_t n = 0;
    while (20 + n < s.size() && is_ascii_digit(s[20 + n])) ++n;
    if (n == 0) return std::nullopt;
    // Only the first three fraction digits count, padded on the right: ".5" gives 500 and ".1234"
    // gives 123.
    for (std::size_t i = 0; i < 3; ++i) ms = ms * 10 + (i < n ? static_cast<std::uint32_t>(s[20 + i] - '0') : 0);
  }
  // Ranges are checked after parsing, so a second of 60 or a 30 February is rejected.
  if (!base::is_valid_calendar_date(*y, *mo, *d) || *h > 23 || *mi > 59 || *se > 59) return std::nullopt;
  return DateTime{*y, *mo, *d, *h, *mi, *se, ms};
}

// The instant a date-time text with an optional offset names, and its milliseconds.
struct Instant {
  double seconds;  // whole seconds
  std::uint32_t millisecond;
};

std::optional<Instant> read_instant(std::string_view text) {
  const SplitOffset split = split_offset_suffix(text);
  auto dt = read_date_time(split.date_time);
  if (!dt) return std::nullopt;
  auto utc = base::unix_time_from_utc_components(dt->year, dt->month, dt->day, dt->hour, dt->minute, dt->second, 0);
  if (!utc) return std::nullopt;
  // The wall time minus the offset is UTC: 10:00 at +02:00 is 08:00 UTC. Milliseconds are kept
  // apart, since the seconds were computed with 0.
  return Instant{*utc - static_cast<double>(split.offset_seconds), dt->millisecond};
}

std::optional<base::TimeComponents> wall_clock(const Instant& instant, std::string_view zone) {
  auto local = base::local_components_in_zone(instant.seconds, zone);
  if (!local) return std::nullopt;
  // The month is stored one lower than local_components_in_zone gives it.
  return base::TimeComponents{local->year,   local->month - 1, local->day,         local->hour,
                              local->minute, local->second,    instant.millisecond};
}

// The fixed-offset zone of a whole-hour "+HHMM" or "-HHMM" ending; "UTC" for anything else.
std::string zone_of_offset(std::string_view text) {
  const std::string_view tail = last_chars(text, 5);
  if (tail.size() != 5 || (tail[0] != '+' && tail[0] != '-')) return "UTC";
  auto hours = whole_number(tail.substr(1, 2));
  if (!hours || tail.substr(3) != "00") return "UTC";
  // Etc/GMT names carry the opposite sign: "-0500" gives Etc/GMT+5 and "+0200" gives Etc/GMT-2.
  // Offsets with minutes, "+0000", out-of-range hours and the colon form all fall back to UTC.
  if (tail[0] == '-' && *hours >= 1 && *hours <= 12) return fmt::format("Etc/GMT+{}", *hours);
  if (tail[0] == '+' && *hours >= 1 && *hours <= 14) return fmt::format("Etc/GMT-{}", *hours);
  return "UTC";
}

}  // namespace

std::optional<KnownTimestamp> parse_quicktime_creation_date(std::string_view text) {
  // The zone is chosen apart from the instant: "…+0530" still shifts the instant correctly, but
  // the wall clock is shown in UTC. "…10:00:00+0200" gives 08:00 UTC and shows 10:00 in Etc/GMT-2.
  const std::string zone = zone_of_offset(text);
  auto instant = read_instant(text);
  if (!instant) return std::nullopt;
  auto components = wall_clock(*instant, zone);
  if (!components) return std::nullopt;
  return KnownTimestamp{SourceType::QuicktimeCreationDate, std::string(text), *components, zone};
}

std::optional<KnownTimestamp> parse_movie_date(std::string_view text, SourceType source) {
  std::string_view body = text;
  // The "UTC " prefix is stripped for parsing only; the stored text keeps it, and no zone is
  // recorded.
  if (body.substr(0, 4) == "UTC ") body.remove_prefix(4);
  auto instant = read_instant(body);
  if (!instant) return std::nullopt;
  auto components = wall_clock(*instant, "UTC");
  if (!components) return std::nullopt;
  return KnownTimestamp{source, std::string(text), *components, std::nullopt};
}

namespace {

std::optional<KnownTimestamp> time_code_candidate(const TimeCodeInfo& tc, const std::vector<KnownTimestamp>& earlier) {
  if (!tc.time_code_text) return std::nullopt;
  std::vector<std::uint32_t> numbers;
  std::string_view rest = *tc.time_code_text;
  // Parts that are not whole numbers are dropped, so later parts move up: "10:20:30:12" gives hour
  // 10, minute 20, second 30 and frame 12.
  for (;;) {
    const std::size_t colon = rest.find(':');
    if (auto n = whole_number(rest.substr(0, colon))) numbers.push_back(*n);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  if (numbers.size() < 3) return std::nullopt;

  std::optional<KnownTimestamp> date;
  if (tc.encoded_date) date = parse_movie_date(*tc.encoded_date, SourceType::QuicktimeTimeCode);
  if (!date && tc.tagged_date) date = parse_movie_date(*tc.tagged_date, SourceType::QuicktimeTimeCode);
  // Falls back to the first candidate gathered before it, and its zone comes along with it.
  if (!date && !earlier.empty()) date = earlier.front();
  if (!date) return std::nullopt;

  std::uint32_t ms = 0;
  if (numbers.size() > 3 && tc.frame_rate && *tc.frame_rate > 0) {
    // Frame over rate gives milliseconds: frame 12 at 25 fps is 480; frame 30 at 25 fps gives
    // 1200, clamped to 999.
    const double v = std::floor(numbers[3] / *tc.frame_rate * 1000.0);
    ms = static_cast<std::uint32_t>(std::clamp(v, 0.0, 999.0));
  }
  // Keeps the borrowed date and replaces only the time of day.
  base::TimeComponents c = date->time_components;
  c.hour = numbers[0];
  c.minute = numbers[1];
  c.second = numbers[2];
  c.millisecond = ms;
  return KnownTimestamp{SourceType::QuicktimeTimeCode, *tc.time_code_text, c, date->time_zone};
}

}  // namespace

std::vector<KnownTimestamp> quicktime_candidates(const MediaProbe& probe) {
  std::vector<KnownTimestamp> out;
  for (const ProbedTrack& track : probe.tracks) {
    // Only the first General track is examined, and only its first creation-date entry.
    if (track.kind != "General") continue;
    for (const auto& [name, value] : track.extra) {
      if (name != "com_apple_quicktime_creationdate") continue;
      if (auto c = parse_quicktime_creation_date(value)) out.push_back(std::move(*c));
      break;
    }
    break;
  }
  if (probe.encoded_date)
    if (auto c = parse_movie_date(*probe.encoded_date, SourceType::MediaEncodedDate)) out.push_back(std::move(*c));
  // A tagged date that is textually equal to the encoded date is not added a second time.
  if (probe.tagged_date && (!probe.encoded_date || *probe.encoded_date != *probe.tagged_date))
    if (auto c = parse_movie_date(*probe.tagged_date, SourceType::MediaTaggedDate)) out.push_back(std::move(*c));
  // Runs last so that `out` already holds the candidates it may borrow a date from.
  if (probe.time_code)
    if (auto c = time_code_candidate(*probe.time_code, out)) out.push_back(std::move(*c));
  return out;
}

}  // namespace datasource
