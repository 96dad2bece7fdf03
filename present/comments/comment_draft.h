#pragma once
// The add-comment form's state and its check: the time field starts at the playhead (inside
// the document's data span, on a whole second), and the form holds a time and a text that the
// user edits freely until they name a wall-clock time of the comment's day inside the span.

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "present/timeline/timeline_model.h"

namespace present {

struct CommentDraft {
  std::string time_text;  // "HH:MM:SS" of `time`, then whatever the user typed
  std::string text;
  double time = 0;  // the reference instant: its local day is the comment's day
  double requested_time = std::nan("");  // the last instant given to `retime`
  bool edited = false;  // set by the first change of either field, never cleared

  // A fresh form at `instant` (moved into the data span, see `comment_draft_time`).
  static CommentDraft at_time(const TimelineModel& timeline, double instant);
  // A form that reopens with a text the user already wrote (as after a refused submission).
  static CommentDraft with_text(const TimelineModel& timeline, double instant, std::string text);
  // Moves the time to a new instant; the text and `edited` stay. Nothing when `instant` is the
  // last one asked for.
  void retime(const TimelineModel& timeline, double instant);
};

// The form's time for `instant`: the instant when it lies in the data span, else a minute into
// the span (its end when the span is shorter); then down to a whole second, or up when that
// falls before the span's start.
double comment_draft_time(const TimelineModel& timeline, double instant);

struct CommentCheck {
  enum class Kind { Ready, Invalid, NoBoat };
  Kind kind = Kind::NoBoat;
  double time = 0;       // Ready
  std::string message;   // Invalid

  static CommentCheck ready(double time) { return {Kind::Ready, time, {}}; }
  static CommentCheck invalid(std::string message) { return {Kind::Invalid, 0, std::move(message)}; }
  static CommentCheck no_boat() { return {Kind::NoBoat, 0, {}}; }
  bool operator==(const CommentCheck&) const = default;
};

inline constexpr std::string_view kNoBoatMessage =
    "This document has no boat to attach a comment to. Open one with a log file first.";

struct ClockTime {
  unsigned hour = 0;
  unsigned minute = 0;
  unsigned second = 0;
  bool operator==(const ClockTime&) const = default;
};

// "H:M" or "H:M:S" with blanks allowed around the pieces, each piece decimal digits with an
// optional leading plus; hours below 24, minutes and seconds below 60.
std::optional<ClockTime> parse_comment_clock(std::string_view text);

// Checks the form: the boat, then the text, then the time's grammar, then that the clock time
// exists on the comment's day, then that it lies in the data span.
CommentCheck check_comment(const CommentDraft& draft, const TimelineModel& timeline, bool has_boat);

// The message for the whole form: the no-boat text always, an invalid form's message only once
// the user edited it, nothing when it is ready.
std::optional<std::string> comment_message(const CommentCheck& check, bool edited);

// "HH:MM:SS" of `instant` in the document's zone; with `with_date`, "YYYY-MM-DD " in front when
// the instant can be converted.
std::string comment_time_text(const TimelineModel& timeline, double instant, bool with_date);

}  // namespace present
