/*
 * Parses a POSIX TZ string with a small cursor into a standard offset and an optional summer-time
 * rule, then answers the offset at an instant and the instant of a wall time. Offsets are kept in
 * seconds east of UTC, the negation of what the text states. `offset_at` computes the year's two
 * transition instants, and `resolve_local` tries each offset and keeps the candidates that
 * `offset_at` confirms.
 */
#include "base/time/posix_tz_rule.h"

#include <algorithm>
#include <cctype>

#include "base/time/civil.h"

namespace base {
namespace {

class Cursor {
 public:
  explicit Cursor(std::string_view s) : s_(s) {}
  bool done() const { return i_ >= s_.size(); }
  char peek() const { return done() ? '\0' : s_[i_]; }
  bool take(char c) {
    if (peek() != c) return false;
    ++i_;
    return true;
  }

  // "<+0330>" or an alphabetic name.
  bool name() {
    if (take('<')) {
      const size_t end = s_.find('>', i_);
      // An empty "<>" is refused; the bracket's contents are not checked.
      if (end == std::string_view::npos || end == i_) return false;
      i_ = end + 1;
      return true;
    }
    const size_t start = i_;
    while (!done() && std::isalpha(static_cast<unsigned char>(peek()))) ++i_;
    return i_ > start;
  }

  std::optional<int> number(int max) {
    if (done() || !std::isdigit(static_cast<unsigned char>(peek()))) return std::nullopt;
    int v = 0;
    while (!done() && std::isdigit(static_cast<unsigned char>(peek()))) {
      v = v * 10 + (s_[i_++] - '0');
      // Parsing stops as soon as the value passes `max`, so a long run of digits cannot overflow.
      if (v > max) return std::nullopt;
    }
    return v;
  }

  // [+-]h[:mm[:ss]], in seconds.
  std::optional<int32_t> hms(int max_hours) {
    int sign = 1;
    if (take('-')) {
      sign = -1;
    } else {
      take('+');
    }
    const auto h = number(max_hours);
    if (!h) return std::nullopt;
    // Even at 167 hours the total is at most 167*3600+59*60+59 = 604799, well within int32.
    int32_t v = *h * 3600;
    if (take(':')) {
      const auto m = number(59);
      if (!m) return std::nullopt;
      v += *m * 60;
      if (take(':')) {
        const auto sec = number(59);
        if (!sec) return std::nullopt;
        v += *sec;
      }
    }
    return sign * v;
  }

 private:
  std::string_view s_;
  size_t i_ = 0;
};

int64_t weekday_of(int64_t days) { return floor_mod(days + 4, 7); }  // 1970-01-01 was a Thursday

}  // namespace

std::optional<PosixTzRule> PosixTzRule::parse(std::string_view text) {
  Cursor c(text);
  PosixTzRule rule;
  if (!c.name()) return std::nullopt;
  const auto std_west = c.hms(24);
  if (!std_west) return std::nullopt;
  rule.std_offset_ = -*std_west;  // the text counts hours west of UTC
  if (c.done()) return rule;

  Dst dst;
  if (!c.name()) return std::nullopt;
  // Without an explicit summer offset, summer time is one hour east of standard: "CET-1CEST" gives
  // 3600 and 7200.
  dst.offset = rule.std_offset_ + 3600;
  // A comma here means the date rules follow with no summer offset given.
  if (!c.done() && c.peek() != ',') {
    const auto dst_west = c.hms(24);
    if (!dst_west) return std::nullopt;
    dst.offset = -*dst_west;
  }
  const auto date_rule = [&c](DateRule& out) -> bool {
    if (c.take('M')) {
      const auto m = c.number(12);
      if (!m || *m < 1 || !c.take('.')) return false;
      const auto w = c.number(5);
      if (!w || *w < 1 || !c.take('.')) return false;
      const auto d = c.number(6);
      if (!d) return false;
      out = DateRule{'M', 0, *m, *w, *d, 7200};
    } else if (c.take('J')) {
      const auto n = c.number(365);
      if (!n || *n < 1) return false;
      out = DateRule{'J', *n, 0, 0, 0, 7200};
    } else {
      const auto n = c.number(365);
      if (!n) return false;
      out = DateRule{'n', *n, 0, 0, 0, 7200};
    }
    if (c.take('/')) {
      // A transition time may reach 167 hours and may be negative, unlike the offsets, which stop
      // at 24.
      const auto t = c.hms(167);
      if (!t) return false;
      out.time = *t;
    }
    return true;
  };
  if (c.take(',')) {
    if (!date_rule(dst.start) || !c.take(',') || !date_rule(dst.end)) return std::nullopt;
  } else {
    // No rule given: the POSIX default (second Sunday of March to first Sunday of November).
    dst.start = DateRule{'M', 0, 3, 2, 0, 7200};
    dst.end = DateRule{'M', 0, 11, 1, 0, 7200};
  }
  // Any text left over refuses the whole rule.
  if (!c.done()) return std::nullopt;
  rule.dst_ = dst;
  return rule;
}

int64_t PosixTzRule::transition_day(const DateRule& r, int64_t year) const {
  // The dereference relies on the year lying within the calendar range, which `offset_at` ensures
  // by clamping.
  const int64_t jan1 = *days_from_civil(year, 1, 1);
  switch (r.kind) {
    case 'J':
      // "Jn" never counts February 29: J60 is March 1 in any year, which in a leap year is
      // jan1+60.
      return jan1 + r.day - 1 + (is_leap_year(year) && r.day >= 60 ? 1 : 0);
    case 'n':
      return jan1 + r.day;
    default: {
      const auto m = static_cast<uint32_t>(r.month);
      const int64_t first = *days_from_civil(year, m, 1);
      // Finds the first matching weekday on or after the 1st, then moves w-1 weeks on; a week 5
      // that runs past the month is pulled back, which gives the last such weekday. For M3.5.0 in
      // 2024, March 1 is a Friday (5), so the first Sunday is +2 = March 3, and +28 gives March
      // 31.
      int64_t day = first + floor_mod(r.weekday - weekday_of(first), 7) + (r.week - 1) * 7;
      const int64_t last = first + days_in_month(year, m) - 1;
      while (day > last) day -= 7;
      return day;
    }
  }
}

int32_t PosixTzRule::offset_at(int64_t t) const {
  if (!dst_) return std_offset_;
  // Keep the year within the calendar the rule is computed in.
  const int64_t local_days = floor_div(t + std_offset_, 86400);
  const int64_t year = std::clamp<int64_t>(civil_from_days(local_days).year, kMinCalendarYear,
                                           kMaxCalendarYear);
  // The start time is in local standard time and the end time in local summer time, so each is
  // turned into UTC by its own offset.
  const int64_t start = transition_day(dst_->start, year) * 86400 + dst_->start.time - std_offset_;
  const int64_t end = transition_day(dst_->end, year) * 86400 + dst_->end.time - dst_->offset;
  // When the start falls after the end, as in southern zones, summer time spans the turn of the
  // year: everything outside [end, start).
  const bool in_dst = start < end ? (t >= start && t < end) : (t >= start || t < end);
  return in_dst ? dst_->offset : std_offset_;
}

std::optional<int64_t> PosixTzRule::resolve_local(int64_t wall) const {
  std::optional<int64_t> best;
  // A candidate is kept only when the rule gives the same offset at it. With two matches (a
  // repeated hour) the earlier instant wins; with none (a skipped hour) the result is empty.
  for (const int32_t offset : {std_offset_, dst_ ? dst_->offset : std_offset_}) {
    const int64_t candidate = wall - offset;
    if (offset_at(candidate) != offset) continue;
    if (!best || candidate < *best) best = candidate;
  }
  return best;
}

}  // namespace base
