/*
 * Checks how a comment draft picks and shows its time, and how a draft is judged before it is
 * saved. comment_draft_time moves a playhead into the document's data span. CommentDraft::at_time,
 * with_text and retime build or move a draft with that time and its clock text.
 * parse_comment_clock reads typed clock text, check_comment turns a draft, the timeline and
 * whether a boat exists into a CommentCheck, and comment_message decides whether that check's
 * message is shown.
 */
#include "present/comments/comment_draft.h"

#include <gtest/gtest.h>

#include <cmath>

namespace present {
namespace {

constexpr double kNoonUtc = 1718452800.0;  // 2024-06-15T12:00:00Z

// With no zone the clock texts below come out in UTC, as in the 12:02:05 retime case.
TimelineModel span(double lo, double hi, std::optional<std::string> zone = std::nullopt) {
  TimelineModel m;
  m.data_span = {lo, hi};
  m.zone = std::move(zone);
  return m;
}

// Starts from at_time so the draft's time is snapped from time, then replaces both text fields and
// marks the form as edited, as if the user had typed them.
CommentDraft draft_with(const TimelineModel& m, double time, std::string time_text, std::string text) {
  CommentDraft draft = CommentDraft::at_time(m, time);
  draft.time_text = std::move(time_text);
  draft.text = std::move(text);
  draft.edited = true;
  return draft;
}

TEST(CommentDraftTime, PlayheadIsMovedIntoTheSpanAndOntoAWholeSecond) {
  struct Case {
    double lo, hi, instant, expected;
    const char* what;
  };
  const double t0 = kNoonUtc;
  // Case two: the floor t0 lies before lo = t0 + 0.5, so the next whole second, t0 + 1, is used.
  // Case five: a minute past lo would pass hi = t0 + 30, so hi itself is returned. Case six: t0 +
  // 0.4 has neither its floor nor its ceiling inside the span, so it is kept unrounded.
  const Case cases[] = {
      {t0, t0 + 3600, t0 + 0.7, t0, "floor of an instant inside"},
      {t0 + 0.5, t0 + 3600, t0 + 0.7, t0 + 1, "ceiling when the floor falls before the start"},
      {t0, t0 + 3600, t0 - 100, t0 + 60, "before the span: a minute into it"},
      {t0, t0 + 3600, NAN, t0 + 60, "no playhead: a minute into it"},
      {t0, t0 + 30, t0 - 5, t0 + 30, "a span shorter than a minute: its end"},
      {t0 + 0.2, t0 + 0.6, t0 + 0.4, t0 + 0.4, "neither floor nor ceiling inside: the exact instant"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(comment_draft_time(span(c.lo, c.hi), c.instant), c.expected) << c.what;
  }
}

TEST(CommentDraft, NewFormShowsItsTimeAndNoText) {
  const TimelineModel m = span(kNoonUtc, kNoonUtc + 3600, "Europe/Berlin");
  // kNoonUtc + 0.7 is floored to kNoonUtc, which Berlin's two-hour summer offset shows as
  // 14:00:00. A fresh draft has no text, is not edited and has a NaN requested_time.
  const CommentDraft draft = CommentDraft::at_time(m, kNoonUtc + 0.7);
  EXPECT_EQ(draft.time_text, "14:00:00");
  EXPECT_EQ(draft.text, "");
  EXPECT_FALSE(draft.edited);
  EXPECT_TRUE(std::isnan(draft.requested_time));
}

TEST(CommentDraft, RetimeKeepsTheTextAndSkipsTheSameInstant) {
  const TimelineModel m = span(kNoonUtc, kNoonUtc + 3600);
  CommentDraft draft = CommentDraft::at_time(m, kNoonUtc);
  draft.text = "half written";
  draft.edited = true;
  // 125.4 seconds past noon floors to 125 and shows as 12:02:05 in UTC. The half-written text and
  // the edited flag survive the move.
  draft.retime(m, kNoonUtc + 125.4);
  EXPECT_EQ(draft.time, kNoonUtc + 125);
  EXPECT_EQ(draft.time_text, "12:02:05");
  EXPECT_EQ(draft.text, "half written");
  EXPECT_TRUE(draft.edited);
  draft.time_text = "12:30:00";  // typed by the user
  // A second retime to the same instant leaves the clock text the user typed untouched.
  draft.retime(m, kNoonUtc + 125.4);
  EXPECT_EQ(draft.time_text, "12:30:00");
}

TEST(CommentDraft, WithTextReopensTheFormWithItsTextAndTime) {
  const TimelineModel m = span(kNoonUtc, kNoonUtc + 3600);
  // 61.9 floors to 61, which is 12:01:01. check_comment reads that clock text back to the same
  // whole second, so the reopened form is ready as it stands.
  const CommentDraft draft = CommentDraft::with_text(m, kNoonUtc + 61.9, "Tacked late");
  EXPECT_EQ(draft.text, "Tacked late");
  EXPECT_EQ(draft.time, kNoonUtc + 61);
  EXPECT_EQ(draft.time_text, "12:01:01");
  EXPECT_TRUE(draft.edited);
  EXPECT_EQ(check_comment(draft, m, true), CommentCheck::ready(kNoonUtc + 61));
}

TEST(ParseCommentClock, Grammar) {
  struct Case {
    const char* text;
    std::optional<ClockTime> expected;
  };
  // Accepted: two or three colon-separated fields, spaces around a field, one leading plus on a
  // field, and seconds defaulting to zero. Rejected: a trailing or fourth field, hours past 23,
  // minutes or seconds past 59, a lone field, an empty string, minus signs, letters, spaces inside
  // a number, a doubled plus, and an hour too large for 32 bits.
  const Case cases[] = {
      {"9:5", ClockTime{9, 5, 0}},
      {" 09 : 05 : 30 ", ClockTime{9, 5, 30}},
      {"+09:+05", ClockTime{9, 5, 0}},
      {"23:59:59", ClockTime{23, 59, 59}},
      {"00:00", ClockTime{0, 0, 0}},
      {"09:05:", std::nullopt},
      {"09:05:30:00", std::nullopt},
      {"24:00:00", std::nullopt},
      {"12:60", std::nullopt},
      {"12:00:60", std::nullopt},
      {"12", std::nullopt},
      {"", std::nullopt},
      {"-1:00", std::nullopt},
      {"1a:00", std::nullopt},
      {"12: 0 5", std::nullopt},
      {"4294967296:00", std::nullopt},
      {"++1:00", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_comment_clock(c.text), c.expected) << '"' << c.text << '"';
}

TEST(CheckComment, FirstFailingStepDecides) {
  const TimelineModel m = span(kNoonUtc - 7200, kNoonUtc + 7200);  // 10:00 to 14:00 UTC
  struct Case {
    const char* time_text;
    const char* text;
    bool boat;
    CommentCheck expected;
  };
  // The cases show the order of the checks: a missing boat wins over everything, then
  // whitespace-only text, then the clock grammar, then the span. "11:5" resolves to 11:05:00 UTC,
  // 55 minutes before noon, so kNoonUtc - 3300. Thirty seconds later gives - 3270. "9:5" lies
  // before the 10:00 start.
  const Case cases[] = {
      {"9:5", "x", false, CommentCheck::no_boat()},
      {"garbage", " \n\t ", true, CommentCheck::invalid("Comment text must not be empty")},
      {"09:05:", "x", true, CommentCheck::invalid("Time must be HH:MM:SS")},
      {"09:05:30:00", "x", true, CommentCheck::invalid("Time must be HH:MM:SS")},
      {"24:00:00", "x", true, CommentCheck::invalid("Time must be HH:MM:SS")},
      {"11:5", "x", true, CommentCheck::ready(kNoonUtc - 3300)},
      {" 11 : 05 : 30 ", "x", true, CommentCheck::ready(kNoonUtc - 3270)},
      {"9:5", "x", true,
       CommentCheck::invalid("Comment time 09:05:00 is outside this document — must be between 10:00:00 and 14:00:00.")},
  };
  for (const Case& c : cases) {
    // Every draft sits at kNoonUtc, so only the typed clock text and the comment text differ
    // between cases.
    EXPECT_EQ(check_comment(draft_with(m, kNoonUtc, c.time_text, c.text), m, c.boat), c.expected) << c.time_text;
  }
}

TEST(CheckComment, ClockTimeSkippedBySpringForward) {
  const double march31_noon = 1711879200.0;  // 2024-03-31T10:00:00Z, 12:00 CEST
  // A span a day either side keeps both instants inside the document, so only the skipped clock
  // hour can fail.
  const TimelineModel m = span(march31_noon - 86400, march31_noon + 86400, "Europe/Berlin");
  // 02:30 falls in the hour Berlin skips. 03:30 resolves to the summer-time instant 01:30 UTC.
  EXPECT_EQ(check_comment(draft_with(m, march31_noon, "02:30:00", "x"), m, true),
            CommentCheck::invalid("That time does not exist on this day"));
  EXPECT_EQ(check_comment(draft_with(m, march31_noon, "03:30:00", "x"), m, true),
            CommentCheck::ready(1711848600.0));
}

TEST(CheckComment, BoundsAcrossMidnightAreDated) {
  const double lo = 1718488800.0;  // 2024-06-15T22:00:00Z
  const TimelineModel m = span(lo, lo + 4 * 3600);
  // 21:00 on the span's first day is an hour before lo. The span crosses midnight, so the message
  // dates the typed time and both bounds.
  EXPECT_EQ(check_comment(draft_with(m, lo + 3600, "21:00", "x"), m, true),
            CommentCheck::invalid("Comment time 2024-06-15 21:00:00 is outside this document — must be between "
                                  "2024-06-15 22:00:00 and 2024-06-16 02:00:00."));
}

TEST(CommentMessage, InvalidOnlyOnceEditedNoBoatAlways) {
  const CommentCheck invalid = CommentCheck::invalid("Time must be HH:MM:SS");
  // An invalid check stays silent until the form is edited. no_boat shows kNoBoatMessage even on
  // an untouched form, and ready has no message.
  EXPECT_EQ(comment_message(invalid, false), std::nullopt);
  EXPECT_EQ(comment_message(invalid, true), "Time must be HH:MM:SS");
  EXPECT_EQ(comment_message(CommentCheck::no_boat(), false), std::string(kNoBoatMessage));
  EXPECT_EQ(comment_message(CommentCheck::ready(1), true), std::nullopt);
}

TEST(CommentTimeText, DateInFrontOnlyWhenAsked) {
  const TimelineModel m = span(0, 1, "Europe/Berlin");
  // The 3.5 is cut to 03 rather than rounded. Only the zone sets the offset here, and passing true
  // puts the local date in front.
  EXPECT_EQ(comment_time_text(m, kNoonUtc + 3.5, false), "14:00:03");
  EXPECT_EQ(comment_time_text(m, kNoonUtc + 3.5, true), "2024-06-15 14:00:03");
}

}  // namespace
}  // namespace present
