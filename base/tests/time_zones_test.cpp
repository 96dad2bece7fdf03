/*
 * Tests wall-clock conversion in named zones from the installed zone database. The cases cover
 * local components to Unix seconds across gaps and folds, which names count as zones and the
 * sorted name list, a zone's components and offset at an instant, formatted stamps, and the system
 * zone taken from TZ. Unknown names give no result, except in the stamp formatters, which fall
 * back to UTC digits.
 */
#include "base/time/zones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using base::unix_time_from_local_components;

// One local-time case: the zone name, the year, the month and day counted from 1, the wall time
// with milliseconds, and the expected Unix seconds or none. `what` names the case in failure
// output.
struct LocalCase {
  const char* zone;
  int64_t y;
  uint32_t mo, d, h, mi, s, ms;
  std::optional<double> expected;
  const char* what;
};

TEST(LocalComponents, ResolvesGapsFoldsAndZones) {
  // In a gap the wall time is read with the offset after the switch: Berlin 02:30 on 2024-03-31
  // minus two hours is 00:30 UTC, 1711845000. In a fold the earlier, summer reading wins: 02:30 on
  // 2024-10-27 minus two hours gives 1729989000. 03:30 is past the fold, so it loses one hour and
  // gives 1729996200.
  const LocalCase cases[] = {
      {"Europe/Berlin", 2024, 3, 31, 2, 30, 0, 0, 1711845000.0, "spring gap: an hour later, less an hour"},
      {"Europe/Berlin", 2024, 10, 27, 2, 30, 0, 0, 1729989000.0, "fold: the earlier (summer) reading"},
      {"Europe/Berlin", 2024, 10, 27, 3, 30, 0, 0, 1729996200.0, "after the fold"},
      {"Europe/Berlin", 2024, 1, 15, 12, 0, 0, 250, 1705316400.25, "winter, with milliseconds"},
      {"Europe/Oslo", 2024, 7, 1, 12, 0, 0, 0, 1719828000.0, "summer time, a link name"},
      {"Australia/Lord_Howe", 2024, 10, 6, 2, 15, 0, 0, 1728141300.0, "30-minute gap"},
      {"Australia/Lord_Howe", 2024, 4, 7, 1, 45, 0, 0, 1712414700.0, "30-minute fold"},
      {"UTC", 2024, 1, 1, 0, 0, 0, 0, 1704067200.0, "UTC is a zone name"},
      {"Etc/GMT+5", 2024, 1, 1, 0, 0, 0, 0, 1704085200.0, "fixed offset west"},
      {"Europe/Nowhere", 2024, 1, 1, 0, 0, 0, 0, std::nullopt, "unknown zone"},
      {"europe/berlin", 2024, 1, 1, 0, 0, 0, 0, std::nullopt, "names are case-sensitive"},
      {"EUROPE/BERLIN", 2024, 1, 1, 0, 0, 0, 0, std::nullopt, "names are case-sensitive"},
      {"", 2024, 1, 1, 0, 0, 0, 0, std::nullopt, "empty name"},
      {"../../etc/passwd", 2024, 1, 1, 0, 0, 0, 0, std::nullopt, "a path is no zone"},
      {"UTC", 2016, 12, 31, 23, 59, 59, 1500, 1483228800.5, "leap-second millisecond at :59"},
      {"UTC", 2016, 12, 31, 23, 59, 58, 1500, std::nullopt, "leap millisecond only at :59"},
      {"UTC", 2016, 12, 31, 23, 59, 59, 2000, std::nullopt, "at most 1999 milliseconds"},
      {"UTC", 2016, 12, 31, 23, 59, 60, 0, std::nullopt, "second 60"},
      {"UTC", 2016, 12, 31, 24, 0, 0, 0, std::nullopt, "hour 24"},
      {"UTC", 2023, 2, 29, 0, 0, 0, 0, std::nullopt, "invalid date"},
      {"UTC", 2024, 13, 1, 0, 0, 0, 0, std::nullopt, "month 13"},
      {"UTC", 40000, 1, 1, 0, 0, 0, 0, std::nullopt, "beyond the library's years"},
      {"UTC", -100000, 1, 1, 0, 0, 0, 0, std::nullopt, "beyond the library's years"},
  };
  // Etc/GMT+5 is behind UTC despite its plus sign: local midnight is 1704067200 + 18000, 05:00
  // UTC. Up to 1999 ms are taken only at second 59, where 1500 ms spills into 00:00:00.5 of the
  // next day. Year 40000 is refused here, although the UTC helpers reach 100000.
  for (const auto& c : cases) {
    const auto got = unix_time_from_local_components(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms, c.zone);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what;
    if (got) {
      EXPECT_DOUBLE_EQ(*got, *c.expected) << c.what;
    }
  }
}

TEST(KnownZones, InstalledNamesOnly) {
  // Link names such as US/Eastern count as zones. Lookup is case-sensitive, and a directory or a
  // database file that is no zone is refused.
  EXPECT_TRUE(base::is_known_time_zone("Europe/Berlin"));
  EXPECT_TRUE(base::is_known_time_zone("US/Eastern"));  // a link
  EXPECT_TRUE(base::is_known_time_zone("Etc/GMT-14"));
  EXPECT_FALSE(base::is_known_time_zone("Europe/berlin"));
  EXPECT_FALSE(base::is_known_time_zone("posixrules"));
  EXPECT_FALSE(base::is_known_time_zone("Europe"));
  EXPECT_FALSE(base::is_known_time_zone("zone.tab"));
}

TEST(KnownZones, TheListedNamesAreSortedAndKnown) {
  const std::vector<std::string>& names = base::time_zone_names();
  // There are more than 500 names. Links such as US/Eastern and Zulu are listed too, and every
  // listed name must pass is_known_time_zone.
  ASSERT_GT(names.size(), 500u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  for (const char* expected : {"Europe/Berlin", "Etc/GMT+5", "US/Eastern", "Zulu", "UTC"}) {
    EXPECT_TRUE(std::binary_search(names.begin(), names.end(), std::string(expected))) << expected;
  }
  for (const std::string& name : names) EXPECT_TRUE(base::is_known_time_zone(name)) << name;
}

TEST(ZoneWallClock, ComponentsAndOffsets) {
  const auto c = base::local_components_in_zone(1719828000.0, "Europe/Oslo");
  ASSERT_TRUE(c);
  // These components carry the month from 1, so 7 is July. The UTC helpers' TimeComponents count
  // it from 0.
  EXPECT_EQ(*c, (base::LocalComponents{2024, 7, 1, 12, 0, 0}));
  EXPECT_EQ(base::utc_offset_in_zone(1719828000.0, "Europe/Oslo"), 7200);
  // St. John's is three and a half hours behind in January, -12600 s. An hour after its 2024 gap,
  // Lord Howe is at +11 h.
  EXPECT_EQ(base::utc_offset_in_zone(1705316400.0, "America/St_Johns"), -12600);
  EXPECT_EQ(base::utc_offset_in_zone(1728141300.0 + 3600, "Australia/Lord_Howe"), 39600);
  EXPECT_FALSE(base::local_components_in_zone(0.0, "Mars/Olympus"));
  // Times outside the library's years give nothing instead of wrapping.
  EXPECT_FALSE(base::local_components_in_zone(1e15, "UTC"));
  EXPECT_FALSE(base::local_components_in_zone(-1e15, "UTC"));
  // NaN counts as the epoch.
  EXPECT_EQ(base::local_components_in_zone(std::nan(""), "UTC")->year, 1970);
}

TEST(ZoneFormats, Patterns) {
  const double t = 1717243387.4567;  // 2024-06-01T12:03:07.4567Z
  EXPECT_EQ(base::format_hour_minute_in_zone(t, "Europe/Berlin"), "14:03");
  // 0.4567 s shows as .456 in the ISO form and as .4 in the tenth-second form. St. John's in June
  // is written -02:30.
  EXPECT_EQ(base::format_iso_in_zone(t, "Europe/Berlin"), "2024-06-01T14:03:07.456+02:00");
  EXPECT_EQ(base::format_iso_in_zone(t, "America/St_Johns"), "2024-06-01T09:33:07.456-02:30");
  EXPECT_EQ(base::format_date_time_zone(t, "Europe/Berlin"), "2024-06-01 14:03:07.4 +02:00");
  EXPECT_EQ(base::format_date_time_zone(t, "UTC"), "2024-06-01 12:03:07.4 +00:00");
  EXPECT_FALSE(base::format_iso_in_zone(t, "Nowhere"));
  EXPECT_EQ(base::format_file_stamp_in_zone(t, std::string("Europe/Berlin")), "2024-06-01 14-03-07");
  // File stamps put dashes between the time's fields, and EXIF stamps put colons between the
  // date's.
  EXPECT_EQ(base::format_exif_stamp_in_zone(t, std::string("Europe/Berlin")), "2024:06:01 14:03:07");
  // Unknown or no zone: plain UTC digits; far outside the calendar: the empty text.
  EXPECT_EQ(base::format_file_stamp_in_zone(t, std::string("Nowhere")), "2024-06-01 12-03-07");
  EXPECT_EQ(base::format_exif_stamp_in_zone(t, std::nullopt), "2024:06:01 12:03:07");
  // 1e18 seconds lies outside the calendar, so the result is empty text. In a pattern %% writes
  // one percent sign, and an unknown directive such as %q is copied as it stands.
  EXPECT_EQ(base::format_in_zone(1e18, std::string("UTC"), "%Y"), "");
  EXPECT_EQ(base::format_in_zone(t, std::nullopt, "100%% %Y %q"), "100% 2024 %q");
  // Fractions just below a whole second never print as second 60.
  EXPECT_EQ(base::format_iso_in_zone(59.9999999999, "UTC"), "1970-01-01T00:01:00.000+00:00");
}

TEST(SystemZone, FromTzVariable) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  setenv("TZ", ":Asia/Tokyo", 1);
  // A leading colon in TZ is dropped from the returned name.
  EXPECT_EQ(base::system_time_zone_name(), "Asia/Tokyo");
  setenv("TZ", "Europe/Berlin", 1);
  EXPECT_EQ(base::system_time_zone_name(), "Europe/Berlin");
  setenv("TZ", "Not/AZone", 1);
  const auto fallback = base::system_time_zone_name();
  // The fallback for a TZ that names no zone is not fixed here; only a name that does come back
  // must be a known zone.
  if (fallback) {
    EXPECT_TRUE(base::is_known_time_zone(*fallback));
  }
  // The old TZ is put back, or removed if there was none, so later tests see the environment they
  // started with.
  if (old) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
}

}  // namespace
