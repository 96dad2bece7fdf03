/*
 * Handles the time and the checks of the add-comment form. comment_draft_time puts the starting
 * time inside the data span on a whole second. at_time, with_text and retime keep time and
 * time_text in step. check_comment parses time_text, resolves it on the local day of draft.time
 * and tests it against the span. comment_message picks what the form shows for each check result.
 */
#include "present/comments/comment_draft.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/time/zones.h"
#include "base/unicode_space.h"

namespace present {

double comment_draft_time(const TimelineModel& timeline, double instant) {
  const double start = timeline.data_span.lo;
  const double end = timeline.data_span.hi;
  double t = instant;
  // The negated test also catches NaN and infinite instants. Example: with span [1000.5, 1030.2]
  // and a NaN instant, 1060.5 is not below 1030.2, so t becomes the end, 1030.2, and floors to
  // 1030.
  if (!(std::isfinite(instant) && instant >= start && instant <= end)) t = start + 60 < end ? start + 60 : end;
  double whole = std::floor(t);
  // Example: with the span starting at 1000.5, an instant of 1000.7 floors to 1000, which is
  // before the start, so it rounds up to 1001.
  if (whole < start) whole = std::ceil(t);
  // A span holding no whole second keeps the unrounded time. Example: for [1000.2, 1000.8], t =
  // 1000.8 floors to 1000 and ceils to 1001, both outside, so 1000.8 is returned.
  if (whole > end) return t;
  return whole;
}

CommentDraft CommentDraft::at_time(const TimelineModel& timeline, double instant) {
  CommentDraft draft;
  draft.time = comment_draft_time(timeline, instant);
  // The text is formatted from the adjusted time, so the field shows exactly what `time` holds.
  draft.time_text = timeline.format_clock_hms(draft.time);
  return draft;
}

CommentDraft CommentDraft::with_text(const TimelineModel& timeline, double instant, std::string text) {
  CommentDraft draft = at_time(timeline, instant);
  draft.text = std::move(text);
  // Marking the draft edited lets comment_message show an error for the reopened text straight
  // away.
  draft.edited = true;
  return draft;
}

void CommentDraft::retime(const TimelineModel& timeline, double instant) {
  // NaN never equals itself, so the first call after creation always moves the time.
  if (instant == requested_time) return;
  time = comment_draft_time(timeline, instant);
  time_text = timeline.format_clock_hms(time);
  // The raw instant is stored, not the adjusted one, so repeating the same playhead stays a no-op
  // even when the time was moved into the span.
  requested_time = instant;
}

namespace {

// Digits with an optional leading plus that fit 32 unsigned bits.
std::optional<std::uint32_t> parse_piece(std::string_view piece) {
  // Trimming each piece lets blanks stand around the colons, as in "12 : 30".
  piece = base::trim_unicode_white_space(piece);
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // The limit is checked after every digit, so the 64-bit value never exceeds 0xFFFFFFFF*10+9,
    // and a long digit run fails early.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<ClockTime> parse_comment_clock(std::string_view text) {
  text = base::trim_unicode_white_space(text);
  std::vector<std::uint32_t> values;
  while (true) {
    // When no colon is left, substr with npos takes the rest of the text as the last piece.
    const std::size_t colon = text.find(':');
    std::optional<std::uint32_t> value = parse_piece(text.substr(0, colon));
    if (!value) return std::nullopt;
    values.push_back(*value);
    if (colon == std::string_view::npos) break;
    text.remove_prefix(colon + 1);
  }
  // A single piece, or four or more, is refused. An empty piece, as in "12:", has already failed
  // in parse_piece. Example: "7:05" becomes 07:05:00.
  if (values.size() < 2 || values.size() > 3) return std::nullopt;
  ClockTime clock{values[0], values[1], values.size() == 3 ? values[2] : 0};
  if (clock.hour > 23 || clock.minute > 59 || clock.second > 59) return std::nullopt;
  return clock;
}

std::string comment_time_text(const TimelineModel& timeline, double instant, bool with_date) {
  const std::string clock = timeline.format_clock_hms(instant);
  if (!with_date || !std::isfinite(instant)) return clock;
  const std::optional<base::LocalComponents> local = base::local_components_in_zone(instant, timeline.zone_name());
  if (!local) return clock;
  return fmt::format("{:04}-{:02}-{:02} {}", local->year, local->month, local->day, clock);
}

namespace {

bool same_local_day(const TimelineModel& timeline, double a, double b) {
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  const std::string zone = timeline.zone_name();
  const std::optional<base::LocalComponents> la = base::local_components_in_zone(a, zone);
  const std::optional<base::LocalComponents> lb = base::local_components_in_zone(b, zone);
  return la && lb && la->year == lb->year && la->month == lb->month && la->day == lb->day;
}

}  // namespace

CommentCheck check_comment(const CommentDraft& draft, const TimelineModel& timeline, bool has_boat) {
  if (!has_boat) return CommentCheck::no_boat();
  if (base::trim_unicode_white_space(draft.text).empty()) {
    return CommentCheck::invalid("Comment text must not be empty");
  }
  const std::optional<ClockTime> clock = parse_comment_clock(draft.time_text);
  if (!clock) return CommentCheck::invalid("Time must be HH:MM:SS");
  // draft.time supplies the day; the timeline returns nothing for a wall-clock time that does not
  // occur on that day.
  const std::optional<double> t = timeline.time_at_local_clock(draft.time, clock->hour, clock->minute, clock->second);
  if (!t) return CommentCheck::invalid("That time does not exist on this day");
  const double start = timeline.data_span.lo;
  const double end = timeline.data_span.hi;
  if (!(*t >= start && *t <= end)) {
    // Dates are added only when the span's ends fall on different local days; otherwise the clock
    // times alone tell the times apart.
    const bool dated = !same_local_day(timeline, start, end);
    return CommentCheck::invalid(fmt::format("Comment time {} is outside this document — must be between {} and {}.",
                                             comment_time_text(timeline, *t, dated),
                                             comment_time_text(timeline, start, dated),
                                             comment_time_text(timeline, end, dated)));
  }
  return CommentCheck::ready(*t);
}

std::optional<std::string> comment_message(const CommentCheck& check, bool edited) {
  switch (check.kind) {
    case CommentCheck::Kind::NoBoat:
      return std::string(kNoBoatMessage);
    case CommentCheck::Kind::Invalid:
      // An untouched form stays quiet about its errors.
      if (edited) return check.message;
      return std::nullopt;
    case CommentCheck::Kind::Ready:
      break;
  }
  return std::nullopt;
}

}  // namespace present
