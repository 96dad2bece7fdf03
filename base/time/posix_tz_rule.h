#pragma once
// The rule a compiled zone file states for the times after its last listed transition, in
// the POSIX TZ form that ends such a file ("CET-1CEST,M3.5.0,M10.5.0/3"). The date library
// stops at the last listed transition, so without this rule summer time would end in 2037.

#include <cstdint>
#include <optional>
#include <string_view>

namespace base {

class PosixTzRule {
 public:
  // None when the text is not a TZ rule this reader understands.
  static std::optional<PosixTzRule> parse(std::string_view text);

  bool has_dst() const { return dst_.has_value(); }

  // Seconds east of UTC in force at a Unix time (whole seconds).
  int32_t offset_at(int64_t unix_seconds) const;

  // The earlier instant of a wall-clock time (seconds since 1970-01-01 on the wall), or none
  // when the wall time is skipped.
  std::optional<int64_t> resolve_local(int64_t wall_seconds) const;

 private:
  // A day of the year: "Jn" (1 to 365, February 29 never counted), "n" (0 to 365), or
  // "Mm.w.d" (weekday d of week w of month m; week 5 is the last).
  struct DateRule {
    char kind = 'M';
    int day = 0;
    int month = 0, week = 0, weekday = 0;
    int32_t time = 7200;  // seconds after local midnight; may be negative or past 24 h
  };
  struct Dst {
    int32_t offset = 0;
    DateRule start, end;
  };

  int64_t transition_day(const DateRule& rule, int64_t year) const;

  int32_t std_offset_ = 0;
  std::optional<Dst> dst_;
};

}  // namespace base
