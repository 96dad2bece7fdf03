#include <gtest/gtest.h>

#include <cmath>

#include "present/timeline/timeline_model.h"

namespace present {
namespace {

constexpr double kJune = 1717243507.25;  // 2024-06-01T12:05:07.25Z

TimelineModel in_zone(std::optional<std::string> zone) {
  TimelineModel m;
  m.zone = std::move(zone);
  return m;
}

TEST(DocumentClock, BerlinSummerTimeTexts) {
  TimelineModel m = in_zone("Europe/Berlin");
  EXPECT_EQ(m.zone_name(), "Europe/Berlin");
  EXPECT_EQ(m.format_clock_hms(kJune), "14:05:07");
  EXPECT_EQ(m.format_clock_hm(kJune), "14:05");
  EXPECT_EQ(m.format_clock_tenths(kJune), "14:05:07.2");
}

TEST(DocumentClock, UnknownOrMissingZonesShowUtc) {
  for (const auto& zone : {std::optional<std::string>{}, std::optional<std::string>{"Europe/Berln"}}) {
    TimelineModel m = in_zone(zone);
    EXPECT_EQ(m.zone_name(), "UTC");
    EXPECT_EQ(m.format_clock_hms(kJune), "12:05:07");
    EXPECT_EQ(m.format_clock_tenths(kJune), "12:05:07.2");
  }
}

TEST(DocumentClock, TimesThatCannotBeConvertedGiveEmptyTexts) {
  TimelineModel m = in_zone("Europe/Berlin");
  for (double t : {std::nan(""), static_cast<double>(INFINITY), 1e300}) {
    EXPECT_EQ(m.format_clock_hms(t), "");
    EXPECT_EQ(m.format_clock_hm(t), "");
    EXPECT_EQ(m.format_clock_tenths(t), "");
    EXPECT_FALSE(m.time_at_local_clock(t, 12, 0, 0));
  }
}

TEST(DocumentClock, LocalClockOnTheReferenceDay) {
  TimelineModel m = in_zone("Europe/Berlin");
  // The reference's own clock time: the reference without its fraction.
  EXPECT_EQ(m.time_at_local_clock(kJune, 14, 5, 7), std::floor(kJune));
  // Another clock time of the same local day.
  EXPECT_EQ(m.time_at_local_clock(kJune, 9, 0, 0), 1717225200.0);  // 07:00Z
  // Across the spring change (2024-03-31: 02:00 -> 03:00 in Berlin).
  const double march31_noon = 1711882800;  // 2024-03-31T11:00:00Z, 13:00 CEST
  EXPECT_FALSE(m.time_at_local_clock(march31_noon, 2, 30, 0));               // in the gap
  EXPECT_EQ(m.time_at_local_clock(march31_noon, 1, 30, 0), 1711845000.0);    // 00:30Z, still CET
  EXPECT_EQ(m.time_at_local_clock(march31_noon, 3, 30, 0), 1711848600.0);    // 01:30Z, CEST
  EXPECT_EQ(m.format_clock_hms(1711846799), "01:59:59");
  EXPECT_EQ(m.format_clock_hms(1711846800), "03:00:00");
  // Autumn (2024-10-27: 03:00 -> 02:00): a clock time that occurs twice is found.
  const double oct27_noon = 1730030400;  // 2024-10-27T12:00:00Z
  auto twice = m.time_at_local_clock(oct27_noon, 2, 30, 0);
  ASSERT_TRUE(twice);
  EXPECT_EQ(m.format_clock_hms(*twice), "02:30:00");
}

}  // namespace
}  // namespace present
