/*
 * Tests how the time types read from and write to JSON. TimeComponents is read in object and array
 * form, Timestamp in its three component states, and JsonTime as a number or text. The compact
 * text the writers emit is checked byte for byte. Inputs pass through read_both and fail_both,
 * which give the parsed value or check the expected error message.
 */
#include "datasource/document/time_values.h"

#include <gtest/gtest.h>

#include "base/json/writer.h"
#include "both_routes.h"

namespace {

using base::json::to_compact;
using datasource::JsonTime;
using datasource::KnownTimestamp;
using datasource::SourceType;
using datasource::TimeComponents;
using datasource::Timestamp;
using datasource::TimestampComponents;
using test_support::fail_both;
using test_support::read_both;

// A record with one optional stored instant, as annotations and ranges hold them.
struct Holder {
  // A null "t" leaves this empty, as NumberOrText checks.
  std::optional<JsonTime> t;
  static constexpr std::string_view json_name = "Holder";
  static auto json_members() { return std::make_tuple(base::json::optional("t", &Holder::t)); }
  TAVIO_JSON_RECORD(Holder)
  bool operator==(const Holder&) const = default;
};

TEST(TimeComponentsJson, ObjectAndArrayForms) {
  // The seventh field is the millisecond; it is 0 when the input leaves it out or gives null.
  const TimeComponents jan31{2024, 0, 31, 12, 5, 9, 0};
  EXPECT_EQ(read_both<TimeComponents>(
                R"({"year": 2024, "month": 0, "date": 31, "hour": 12, "minute": 5, "second": 9})"),
            jan31);
  EXPECT_EQ(read_both<TimeComponents>(
                R"({"year": 2024, "month": 0, "date": 31, "hour": 12, "minute": 5, "second": 9, "millisecond": null})"),
            jan31);
  // The array form accepts six values (no millisecond) or seven.
  EXPECT_EQ(read_both<TimeComponents>("[2024, 0, 31, 12, 5, 9]"), jan31);
  EXPECT_EQ(read_both<TimeComponents>("[2024, 0, 31, 12, 5, 9, null]"), jan31);
  EXPECT_EQ(read_both<TimeComponents>("[2024, 0, 31, 12, 5, 9, 250]").millisecond, 250u);
  // No range checks when reading.
  const auto odd = read_both<TimeComponents>(
      R"({"year": -44, "month": 12, "date": 0, "hour": 25, "minute": 99, "second": 61})");
  EXPECT_EQ(odd, (TimeComponents{-44, 12, 0, 25, 99, 61, 0}));
}

TEST(TimeComponentsJson, Failures) {
  const char* rest = R"("date": 1, "hour": 0, "minute": 0, "second": 0})";
  // The month is read as unsigned, so -1 fails, while the year is a signed i64 and rejects floats
  // and null.
  fail_both<TimeComponents>(std::string(R"({"year": 2024, "month": -1, )") + rest,
                            "invalid value: integer `-1`, expected u32");
  fail_both<TimeComponents>(std::string(R"({"year": 2024.0, "month": 1, )") + rest,
                            "invalid type: floating point `2024.0`, expected i64");
  fail_both<TimeComponents>(std::string(R"({"year": null, "month": 1, )") + rest,
                            "invalid type: null, expected i64");
  // With several fields missing, the error names month, the first of them in field order.
  fail_both<TimeComponents>(R"({"year": 2024, "date": 1, "second": 0})", "missing field `month`");
  // Three values give a length error that counts seven elements, although six are accepted above.
  fail_both<TimeComponents>("[2024, 0, 31]",
                            "invalid length 3, expected struct TimeComponents with 7 elements");
  fail_both<TimeComponents>("\"2024-01-01\"",
                            "invalid type: string \"2024-01-01\", expected struct TimeComponents");
}

TEST(TimestampJson, ThreeStatesOfComponents) {
  const Timestamp empty = read_both<Timestamp>("{}");
  EXPECT_EQ(empty, Timestamp{});
  // An empty object leaves the components Absent, an explicit null makes them Null, and the two
  // Timestamps compare unequal.
  EXPECT_EQ(empty.time_components.state, TimestampComponents::State::Absent);
  const Timestamp null = read_both<Timestamp>(R"({"timeComponents": null})");
  EXPECT_EQ(null.time_components.state, TimestampComponents::State::Null);
  EXPECT_NE(null, empty);
  // An unknown source name is kept as its text, and the components may come in the six-value array
  // form.
  const Timestamp present = read_both<Timestamp>(
      R"({"source": "SomethingNew", "timeComponents": [2024, 0, 1, 0, 0, 0], "timeZone": "UTC", "sourceDetails": "x"})");
  EXPECT_EQ(present.source, "SomethingNew");
  EXPECT_EQ(present.time_components, TimestampComponents::present({2024, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(present.source_details, "x");
  EXPECT_EQ(present.time_zone, "UTC");

  // The four-element array form with nulls gives Null components and no time zone.
  const Timestamp four = read_both<Timestamp>(R"(["FileName", null, null, null])");
  EXPECT_EQ(four.source, "FileName");
  EXPECT_EQ(four.time_components.state, TimestampComponents::State::Null);
  EXPECT_FALSE(four.time_zone);

  fail_both<Timestamp>("[]", "invalid length 0, expected struct Timestamp with 4 elements");
  fail_both<Timestamp>(R"(["FileName"])", "invalid length 1, expected struct Timestamp with 4 elements");
  fail_both<Timestamp>(R"(["FileName", null])", "invalid length 3, expected struct Timestamp with 4 elements");
  fail_both<Timestamp>(R"(["FileName", null, null])",
                       "invalid length 3, expected struct Timestamp with 4 elements");
  // A number for the components fails with the struct's own type error.
  fail_both<Timestamp>(R"({"timeComponents": 5})",
                       "invalid type: integer `5`, expected struct TimeComponents");
  fail_both<Timestamp>(R"({"source": 9})", "invalid type: integer `9`, expected a string");
}

TEST(JsonTimeJson, NumberOrText) {
  // Integer and float notation give the same double, so 1700000000000 and 1.7e12 compare equal;
  // negative values are kept.
  EXPECT_EQ(read_both<Holder>(R"({"t": 1700000000000})").t, (JsonTime{1.7e12}));
  EXPECT_EQ(read_both<Holder>(R"({"t": 1.7e12})").t, (JsonTime{1.7e12}));
  EXPECT_EQ(read_both<Holder>(R"({"t": -5})").t, (JsonTime{-5.0}));
  // Text is kept as a string value, not converted to a number.
  EXPECT_EQ(read_both<Holder>(R"({"t": "2023-11-14T22:13:20Z"})").t,
            (JsonTime{std::string("2023-11-14T22:13:20Z")}));
  EXPECT_FALSE(read_both<Holder>(R"({"t": null})").t);
  // Booleans, arrays and objects match neither the number nor the text variant, and all give the
  // same untagged-enum message.
  for (const char* bad : {R"({"t": true})", R"({"t": []})", R"({"t": {}})"}) {
    fail_both<Holder>(bad, "data did not match any variant of untagged enum JsonTime");
  }
  EXPECT_EQ(base::json::read_text<Holder>(R"({"t": [1, 2]})").error(),
            "data did not match any variant of untagged enum JsonTime at line 1 column 12");
}

TEST(JsonTimeSeconds, NumbersAreMilliseconds) {
  // Numbers count milliseconds, so 1500 gives 1.5 seconds. Text ending in Z reads as UTC, so the
  // start of 2024 gives 1704067200. Unparseable text or an infinite number gives no value.
  EXPECT_EQ((JsonTime{1500.0}).to_seconds(), 1.5);
  EXPECT_EQ((JsonTime{std::string("2024-01-01T00:00:00Z")}).to_seconds(), 1704067200.0);
  EXPECT_FALSE((JsonTime{std::string("yesterday")}).to_seconds());
  EXPECT_FALSE((JsonTime{std::numeric_limits<double>::infinity()}).to_seconds());
}

TEST(TimeWriters, ByteExact) {
  // Every component field is written in fixed order with no spaces, millisecond included even when
  // 0.
  EXPECT_EQ(to_compact(TimeComponents::to_json_value({-5, 11, 31, 23, 59, 58, 0})),
            R"({"year":-5,"month":11,"date":31,"hour":23,"minute":59,"second":58,"millisecond":0})");
  EXPECT_EQ(to_compact(TimeComponents::to_json_value({2024, 0, 1, 0, 0, 0, 999})),
            R"({"year":2024,"month":0,"date":1,"hour":0,"minute":0,"second":0,"millisecond":999})");
  const TimeComponents c{2024, 5, 1, 10, 0, 0, 0};
  // Empty time zone and details are left out rather than written as null. When present, timeZone
  // comes before sourceDetails, although KnownTimestamp takes details second.
  EXPECT_EQ(to_compact(Timestamp::to_json_value(KnownTimestamp{SourceType::SRT, std::nullopt, c, std::nullopt})),
            R"({"source":"SRT","timeComponents":{"year":2024,"month":5,"date":1,"hour":10,"minute":0,"second":0,"millisecond":0}})");
  EXPECT_EQ(to_compact(Timestamp::to_json_value(
                KnownTimestamp{SourceType::QuicktimeCreationDate, std::string("mvhd"), c, std::string("UTC")})),
            R"({"source":"QuicktimeCreationDate","timeComponents":{"year":2024,"month":5,"date":1,"hour":10,"minute":0,"second":0,"millisecond":0},"timeZone":"UTC","sourceDetails":"mvhd"})");
  // What is written reads back.
  const auto back = Timestamp::from_json_value(Timestamp::to_json_value(
      KnownTimestamp{SourceType::GPMF, std::string("gps"), c, std::string("UTC")}));
  ASSERT_TRUE(back.ok());
  // The source enum reads back as its name in text, and the components read back as Present.
  EXPECT_EQ(back->source, "GPMF");
  EXPECT_EQ(back->time_components, TimestampComponents::present(c));
}

}  // namespace
