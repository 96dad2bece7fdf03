/*
 * Tests the two text parsers behind the media bar: parse_file_time reads a written date and time
 * into components with a zero-based month, and parse_offset_text reads an offset into seconds.
 * Each parser is given a table of inputs with the component set or number it must return, and
 * std::nullopt where the text must be rejected.
 */
#include "present/media_window/media_bar_grammar.h"

#include <gtest/gtest.h>

#include <optional>

namespace present {
namespace {

// Takes the month counted from zero, so "2024-06-01" is written here as at(2024, 5, 1, ...).
base::TimeComponents at(int64_t year, uint32_t month0, uint32_t day, uint32_t hour, uint32_t minute,
                        uint32_t second, uint32_t millisecond) {
  return {year, month0, day, hour, minute, second, millisecond};
}

// A date and a time are both required, joined by a blank or by T in either case; seconds and up to
// three fraction digits are optional.
TEST(MediaBarGrammar, FileTimes) {
  struct Case {
    const char* text;
    std::optional<base::TimeComponents> expected;
  };
  // One fraction digit stands for tenths and two for hundredths, so ".5" gives 500 ms and ".25"
  // gives 250 ms. A year may carry a sign and even the month may carry a leading plus, but a sign
  // before the seconds is rejected. Out-of-range fields are rejected: hour 24, minute or second
  // 60, month 13, 29 February in a year without it, and a six-digit year.
  const Case cases[] = {
      {"2024-06-01 14:03:27.5", at(2024, 5, 1, 14, 3, 27, 500)},
      {"2024-06-01 14:03:27.25", at(2024, 5, 1, 14, 3, 27, 250)},
      {"2024-06-01 14:03:27.123", at(2024, 5, 1, 14, 3, 27, 123)},
      {"2024-06-01T14:03", at(2024, 5, 1, 14, 3, 0, 0)},
      {"2024-06-01t14:03", at(2024, 5, 1, 14, 3, 0, 0)},
      {"2024-06-01 14:03", at(2024, 5, 1, 14, 3, 0, 0)},
      {"  2024-06-01  14:03:00 ", at(2024, 5, 1, 14, 3, 0, 0)},  // two blanks parse like one
      {"-0044-03-15 12:00:00", at(-44, 2, 15, 12, 0, 0, 0)},
      {"+2024-+06-01 14:03", at(2024, 5, 1, 14, 3, 0, 0)},
      {"2024-02-29 23:59:59.999", at(2024, 1, 29, 23, 59, 59, 999)},
      {"2024-06-01 24:00", std::nullopt},
      {"2024-06-01 23:60", std::nullopt},
      {"2024-06-01 23:59:60", std::nullopt},
      {"2024-06-01", std::nullopt},
      {"2024-06-01 14", std::nullopt},
      {"2024-06-01 14:03:27.1234", std::nullopt},
      {"2024-06-01 14:03:.5", std::nullopt},
      {"2024-06-01 14:03:27.", std::nullopt},
      {"2024-06-01 14:03:+27", std::nullopt},
      {"2024-06-01 14:03:04:05", std::nullopt},
      {"2023-02-29 12:00", std::nullopt},
      {"2024-13-01 12:00", std::nullopt},
      {"2024-06 12:00", std::nullopt},
      {"2024-06-01-02 12:00", std::nullopt},
      {"+-06-01 12:00", std::nullopt},
      {"100001-01-01 00:00", std::nullopt},
      {"", std::nullopt},
  };
  // The input text is streamed into each failure message, so a failing case names itself.
  for (const Case& c : cases) EXPECT_EQ(parse_file_time(c.text), c.expected) << c.text;
}

// An offset is either a plain decimal number of seconds, with an optional exponent, or two or
// three colon-separated parts read as minutes:seconds or hours:minutes:seconds.
TEST(MediaBarGrammar, Offsets) {
  struct Case {
    const char* text;
    std::optional<double> expected;
  };
  // A sign is allowed only at the very front, so "-1:30" is -90 but "1:-5" and "--1" fail. Every
  // part after the first must be below 60 and written without a sign or fraction. Infinities, NaN,
  // values that overflow, and two numbers split by a blank are rejected, while blanks around the
  // text or after a colon are skipped.
  const Case cases[] = {
      {"2.5", 2.5},         {"-1:30", -90},          {"1:30", 90},        {"+1:30", 90},
      {"1:02:03.5", 3723.5}, {"90:00", 5400},         {"1e2", 100},        {"-1.5E-1", -0.15},
      {".5", 0.5},          {" 12 ", 12},            {"1: 30", 90},       {"0", 0},
      {"1:60", std::nullopt}, {":30", std::nullopt},  {"-", std::nullopt}, {"+", std::nullopt},
      {"", std::nullopt},   {"abc", std::nullopt},   {"1:2:3:4", std::nullopt},
      {"1:60:00", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"1e999", std::nullopt},
      {"1:inf", std::nullopt}, {"1:-5", std::nullopt}, {"--1", std::nullopt}, {"1.5:30", std::nullopt},
      {"1e", std::nullopt}, {"1 2", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_offset_text(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace present
