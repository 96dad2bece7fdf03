/*
 * Checks how QuickTime-style media metadata becomes timestamp candidates. quicktime_candidates
 * reads the creation date from a probe's first General track, the probe's encoded and tagged
 * dates, and an optional time code, and returns them in a fixed order with the time-code candidate
 * last. parse_quicktime_creation_date and parse_movie_date are also tested directly on text. Time
 * components use a zero-based month, so June is 5, and their last field is milliseconds.
 */
#include "datasource/timestamps/quicktime_times.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace datasource {
namespace {

using TC = base::TimeComponents;

// Builds a probe whose General track carries the creation date under the QuickTime key only when
// one is given. The encoded, tagged and time-code parts go onto the probe itself, so a test can
// leave out any of the sources.
MediaProbe probe_with(std::optional<std::string> creation, std::optional<std::string> encoded,
                      std::optional<std::string> tagged, std::optional<TimeCodeInfo> time_code = std::nullopt) {
  MediaProbe p;
  if (creation) {
    ProbedTrack general;
    general.kind = "General";
    general.extra = {{"com_apple_quicktime_make", "Apple"}, {"com_apple_quicktime_creationdate", *creation}};
    p.tracks.push_back(general);
  }
  p.encoded_date = std::move(encoded);
  p.tagged_date = std::move(tagged);
  p.time_code = std::move(time_code);
  return p;
}

TEST(QuicktimeCandidates, PhoneVideo) {
  auto c = quicktime_candidates(
      probe_with("2024-06-01T14:03:07+0200", "UTC 2024-06-01 12:03:10", "UTC 2024-06-01 12:03:10"));
  // Three dates go in and two candidates come out, because the tagged date equals the encoded date
  // and adds no candidate of its own.
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].source, SourceType::QuicktimeCreationDate);
  EXPECT_EQ(c[0].time_components, (TC{2024, 5, 1, 14, 3, 7, 0}));
  // A whole-hour offset keeps the local clock time and is named as an Etc zone, whose sign is the
  // reverse of the offset: +0200 gives Etc/GMT-2.
  EXPECT_EQ(c[0].time_zone, "Etc/GMT-2");
  EXPECT_EQ(c[0].source_details, "2024-06-01T14:03:07+0200");
  EXPECT_EQ(c[1].source, SourceType::MediaEncodedDate);
  EXPECT_EQ(c[1].time_components, (TC{2024, 5, 1, 12, 3, 10, 0}));
  // The encoded date gets no zone, even though its text begins with UTC.
  EXPECT_FALSE(c[1].time_zone);
  EXPECT_EQ(c[1].source_details, "UTC 2024-06-01 12:03:10");
}

TEST(QuicktimeCandidates, TaggedDateWhenItDiffers) {
  auto c = quicktime_candidates(probe_with(std::nullopt, "UTC 2024-06-01 12:03:10", "UTC 2024-06-01 12:05:00"));
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[1].source, SourceType::MediaTaggedDate);
  EXPECT_EQ(c[1].time_components, (TC{2024, 5, 1, 12, 5, 0, 0}));
  // With neither a creation date nor an encoded date, the tagged date is the only candidate.
  auto only_tagged = quicktime_candidates(probe_with(std::nullopt, std::nullopt, "UTC 2024-06-01 12:05:00"));
  ASSERT_EQ(only_tagged.size(), 1u);
  EXPECT_EQ(only_tagged[0].source, SourceType::MediaTaggedDate);
}

TEST(QuicktimeCreationDate, OffsetsAndZones) {
  // Some offsets are not whole hours, and some are written as a bare two-digit hour such as +02.
  // These are folded into the clock time and reported as UTC, so 14:03:07+05:30 gives 08:33:07.
  // Fractions are cut to milliseconds (.123456 gives 123), may use a comma, and need at least one
  // digit. Hour 24 and 30 February are refused.
  const struct {
    const char* text;
    std::optional<TC> expected;
    const char* zone;
  } cases[] = {
      {"2024-06-01T14:03:07+0200", TC{2024, 5, 1, 14, 3, 7, 0}, "Etc/GMT-2"},
      {"2024-06-01T14:03:07-0500", TC{2024, 5, 1, 14, 3, 7, 0}, "Etc/GMT+5"},
      {"2024-06-01T14:03:07+1400", TC{2024, 5, 1, 14, 3, 7, 0}, "Etc/GMT-14"},
      {"2024-06-01T14:03:07-1200", TC{2024, 5, 1, 14, 3, 7, 0}, "Etc/GMT+12"},
      {"2024-06-01T14:03:07+0000", TC{2024, 5, 1, 14, 3, 7, 0}, "UTC"},
      {"2024-06-01T14:03:07+05:30", TC{2024, 5, 1, 8, 33, 7, 0}, "UTC"},
      {"2024-06-01T14:03:07-0330", TC{2024, 5, 1, 17, 33, 7, 0}, "UTC"},
      {"2024-06-01T14:03:07+02", TC{2024, 5, 1, 12, 3, 7, 0}, "UTC"},
      {"2024-06-01T14:03:07Z", TC{2024, 5, 1, 14, 3, 7, 0}, "UTC"},
      {"2024-06-01 14:03:07", TC{2024, 5, 1, 14, 3, 7, 0}, "UTC"},
      {"2024-06-01t14:03:07.5+0200", TC{2024, 5, 1, 14, 3, 7, 500}, "Etc/GMT-2"},
      {"2024-06-01T14:03:07.123456+0200", TC{2024, 5, 1, 14, 3, 7, 123}, "Etc/GMT-2"},
      {"2024-06-01T14:03:07,25Z", TC{2024, 5, 1, 14, 3, 7, 250}, "UTC"},
      {"2024-06-01T14:03:07.+0200", std::nullopt, ""},
      {"2024-06-01T24:00:00Z", std::nullopt, ""},
      {"2024-02-30T10:00:00Z", std::nullopt, ""},
      {"2024-06-01T14:03:07+2400", TC{2024, 5, 1, 14, 3, 7, 0}, "UTC"},
      {"2024-06-01", std::nullopt, ""},
      {"", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    auto t = parse_quicktime_creation_date(c.text);
    if (!c.expected) {
      EXPECT_FALSE(t) << c.text;
      continue;
    }
    ASSERT_TRUE(t) << c.text;
    EXPECT_EQ(t->time_components, *c.expected) << c.text;
    EXPECT_EQ(t->time_zone, c.zone) << c.text;
    // The whole original text is kept as the details, offset included.
    EXPECT_EQ(t->source_details, c.text);
  }
}

TEST(QuicktimeCandidates, OnlyTheFirstGeneralTrackIsRead) {
  MediaProbe p;
  ProbedTrack a, b;
  a.kind = b.kind = "General";
  a.extra = {{"other", "x"}};
  b.extra = {{"com_apple_quicktime_creationdate", "2024-06-01T14:03:07+0200"}};
  p.tracks = {a, b};
  // The second General track holds the creation date, but only the first is read, and it lacks
  // that key, so nothing is found.
  EXPECT_TRUE(quicktime_candidates(p).empty());
}

// Builds time-code info that carries its own encoded and tagged dates; non_drop is set true for
// every case here.
TimeCodeInfo time_code(std::string text, std::optional<double> rate, std::optional<std::string> encoded = std::nullopt,
                       std::optional<std::string> tagged = std::nullopt) {
  TimeCodeInfo tc;
  tc.time_code_text = std::move(text);
  tc.frame_rate = rate;
  tc.encoded_date = std::move(encoded);
  tc.tagged_date = std::move(tagged);
  tc.non_drop = true;
  return tc;
}

TEST(QuicktimeCandidates, TimeCode) {
  // The frame field becomes milliseconds as frames divided by the rate: 12 frames at 25 give 480
  // ms. A frame past the rate stops at 999, and a missing rate or frame field gives 0. The date
  // comes from the track's encoded or tagged date, else from the creation date's local day
  // together with its zone, else from the probe's encoded date. With no date there is no
  // candidate. Hours are taken as written, even 100.
  const struct {
    const char* name;
    MediaProbe probe;
    std::optional<TC> expected;
    std::optional<std::string> zone;
  } cases[] = {
      {"frames at 25", probe_with(std::nullopt, std::nullopt, std::nullopt, time_code("10:20:30:12", 25.0, "UTC 2024-06-01 08:00:00")),
       TC{2024, 5, 1, 10, 20, 30, 480}, std::nullopt},
      {"three numbers", probe_with(std::nullopt, std::nullopt, std::nullopt, time_code("10:20:30", 25.0, "UTC 2024-06-01 08:00:00")),
       TC{2024, 5, 1, 10, 20, 30, 0}, std::nullopt},
      {"no rate", probe_with(std::nullopt, std::nullopt, std::nullopt, time_code("10:20:30:12", std::nullopt, "UTC 2024-06-01 08:00:00")),
       TC{2024, 5, 1, 10, 20, 30, 0}, std::nullopt},
      {"frame beyond the rate", probe_with(std::nullopt, std::nullopt, std::nullopt, time_code("10:20:30:40", 25.0, "UTC 2024-06-01 08:00:00")),
       TC{2024, 5, 1, 10, 20, 30, 999}, std::nullopt},
      {"two numbers", probe_with(std::nullopt, std::nullopt, std::nullopt, time_code("10:20", 25.0, "UTC 2024-06-01 08:00:00")),
       std::nullopt, std::nullopt},
      {"pieces that are not numbers are dropped",
       probe_with(std::nullopt, std::nullopt, std::nullopt, time_code("x:10:20:30", 25.0, "UTC 2024-06-01 08:00:00")),
       TC{2024, 5, 1, 10, 20, 30, 0}, std::nullopt},
      {"tagged date of the track", probe_with(std::nullopt, std::nullopt, std::nullopt, time_code("01:00:00:00", 25.0, std::nullopt, "UTC 2023-03-04 05:06:07")),
       TC{2023, 2, 4, 1, 0, 0, 0}, std::nullopt},
      {"date of the creation date", probe_with("2024-06-01T23:30:00-0500", "UTC 2024-06-02 04:30:00", std::nullopt, time_code("23:00:00:00", 25.0)),
       TC{2024, 5, 1, 23, 0, 0, 0}, "Etc/GMT+5"},
      {"date of the encoded date", probe_with(std::nullopt, "UTC 2024-06-02 04:30:00", std::nullopt, time_code("23:00:00:00", 25.0)),
       TC{2024, 5, 2, 23, 0, 0, 0}, std::nullopt},
      {"no date at all", probe_with(std::nullopt, std::nullopt, std::nullopt, time_code("23:00:00:00", 25.0)),
       std::nullopt, std::nullopt},
      {"hours past the day", probe_with(std::nullopt, std::nullopt, std::nullopt, time_code("100:00:00:00", 25.0, "UTC 2024-06-01 08:00:00")),
       TC{2024, 5, 1, 100, 0, 0, 0}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto all = quicktime_candidates(c.probe);
    std::optional<KnownTimestamp> tc;
    for (const auto& k : all)
      if (k.source == SourceType::QuicktimeTimeCode) tc = k;
    if (!c.expected) {
      EXPECT_FALSE(tc) << c.name;
      continue;
    }
    ASSERT_TRUE(tc) << c.name;
    // The time-code candidate comes after all the others in the list.
    EXPECT_EQ(all.back().source, SourceType::QuicktimeTimeCode) << c.name;
    EXPECT_EQ(tc->time_components, *c.expected) << c.name;
    EXPECT_EQ(tc->time_zone, c.zone) << c.name;
    // Its details are the raw time-code text, not the date it was placed on.
    EXPECT_EQ(tc->source_details, c.probe.time_code->time_code_text);
  }
  // Without a time-code text there is no candidate.
  TimeCodeInfo no_text;
  no_text.encoded_date = "UTC 2024-06-01 08:00:00";
  EXPECT_TRUE(quicktime_candidates(probe_with(std::nullopt, std::nullopt, std::nullopt, no_text)).empty());
}

TEST(MovieDates, OffsetsAndFractions) {
  auto a = parse_movie_date("UTC 2024-06-01 12:03:10", SourceType::MediaEncodedDate);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->time_components, (TC{2024, 5, 1, 12, 3, 10, 0}));
  // An ISO text with an offset is moved to UTC, so 14:03:10.5+02:00 becomes 12:03:10.500. The
  // source type passed in is stored unchanged.
  auto b = parse_movie_date("2024-06-01T14:03:10.5+02:00", SourceType::MediaTaggedDate);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->time_components, (TC{2024, 5, 1, 12, 3, 10, 500}));
  EXPECT_EQ(b->source, SourceType::MediaTaggedDate);
  // A month of 13 makes the whole text fail to parse.
  EXPECT_FALSE(parse_movie_date("UTC 1904-13-01 00:00:00", SourceType::MediaEncodedDate));
}

}  // namespace
}  // namespace datasource
