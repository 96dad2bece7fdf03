/*
 * Tests the parsing of POSIX TZ rule strings, and the offsets and wall-time resolution a rule
 * gives. It then checks that zone lookups after the zone files' last stored transition follow the
 * same kind of rule. Most instants are Unix seconds in 2100.
 */
#include "base/time/posix_tz_rule.h"

#include <gtest/gtest.h>

#include "base/time/zones.h"

namespace {

using base::PosixTzRule;

TEST(PosixTzRule, Parses) {
  // The accepted forms include quoted names with hours and minutes, a zone with no summer part,
  // negative and 24-hour switch times, J-numbered days, plain zero-based day numbers, and a switch
  // time in full h:m:s.
  for (const char* ok : {"CET-1CEST,M3.5.0,M10.5.0/3", "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0",
                         "<-02>2<-01>,M3.5.0/-1,M10.5.0/0", "<-04>4<-03>,M9.1.6/24,M4.1.6/24",
                         "EST5EDT", "<+0330>-3:30", "UTC0", "XXX3YYY,J60/2,300/1:30:15"}) {
    EXPECT_TRUE(PosixTzRule::parse(ok)) << ok;
  }
  // The refused forms are: no offset, no name, month 13, a summer name with only one switch rule,
  // week 6, an unclosed quoted name, trailing text, and J0, since J days count from 1.
  for (const char* bad : {"", "CET", "-1", "CET-1CEST,M13.1.0,M10.5.0", "CET-1CEST,M3.5.0",
                          "CET-1CEST,M3.6.0,M10.5.0", "<+01-1", "CET-1 ", "CET-1CEST,J0,J5"}) {
    EXPECT_FALSE(PosixTzRule::parse(bad)) << bad;
  }
  EXPECT_FALSE(PosixTzRule::parse("<+0330>-3:30")->has_dst());
}

TEST(PosixTzRule, OffsetsAndWallTimes) {
  const auto berlin = *PosixTzRule::parse("CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_EQ(berlin.offset_at(4118083200), 7200);  // 2100-07-01
  EXPECT_EQ(berlin.offset_at(4102444800), 3600);  // 2100-01-01
  // 2100-03-28 01:00 UTC starts summer time; 02:30 on the wall is skipped.
  EXPECT_EQ(berlin.offset_at(4109878800 - 1), 3600);
  EXPECT_EQ(berlin.offset_at(4109878800), 7200);
  // resolve_local reads wall seconds as if they were UTC. Here 4109878800 + 5400 reads as 02:30 on
  // the wall, inside the skipped hour, so no instant comes back.
  EXPECT_FALSE(berlin.resolve_local(4109878800 + 5400));
  // 2100-10-31 02:30 on the wall happens twice: the earlier is the summer reading.
  EXPECT_EQ(berlin.resolve_local(4128633000), 4128625800);
  const auto nuuk = *PosixTzRule::parse("<-02>2<-01>,M3.5.0/-1,M10.5.0/0");
  // The rule puts standard time at -2 h and summer at -1 h, so July gives -3600 and January -7200.
  EXPECT_EQ(nuuk.offset_at(4118083200), -3600);
  EXPECT_EQ(nuuk.offset_at(4102444800), -7200);
  const auto sydney = *PosixTzRule::parse("AEST-10AEDT,M10.1.0,M4.1.0/3");
  // Summer falls in the southern months, so January gives 39600 and July 36000.
  EXPECT_EQ(sydney.offset_at(4102444800), 39600);
  EXPECT_EQ(sydney.offset_at(4118083200), 36000);
}

TEST(ZoneRuleAfterLastTransition, MatchesTheZoneFiles) {
  const struct {
    const char* zone;
    double t;
    int32_t offset;
  } cases[] = {
      {"Europe/Berlin", 4118083200, 7200},       {"Europe/Berlin", 4102444800, 3600},
      {"Australia/Sydney", 4102444800, 39600},   {"Australia/Sydney", 4118083200, 36000},
      {"Australia/Lord_Howe", 4102444800, 39600}, {"Australia/Lord_Howe", 4118083200, 37800},
      {"America/Nuuk", 4118083200, -3600},       {"America/Nuuk", 4102444800, -7200},
      {"America/Santiago", 4102444800, -10800}, {"America/Santiago", 4118083200, -14400},
      {"America/New_York", 4118083200, -14400},  {"Europe/Berlin", 253386403200, 7200},
      {"Asia/Tehran", 4118083200, 12600},
  };
  for (const auto& c : cases) EXPECT_EQ(base::utc_offset_in_zone(c.t, c.zone), c.offset) << c.zone << " " << c.t;
  using base::unix_time_from_local_components;
  // Unlike resolve_local, this resolves a gap. 02:30 minus the summer 7200 s gives 00:30 UTC,
  // which is 1800 s before the 01:00 UTC switch.
  EXPECT_EQ(unix_time_from_local_components(2100, 3, 28, 2, 30, 0, 0, "Europe/Berlin"), 4109877000.0);
  EXPECT_EQ(unix_time_from_local_components(2100, 10, 31, 2, 30, 0, 0, "Europe/Berlin"), 4128625800.0);
  EXPECT_EQ(unix_time_from_local_components(2100, 10, 3, 2, 15, 0, 0, "Australia/Lord_Howe"), 4126173300.0);
  EXPECT_EQ(base::format_iso_in_zone(4118083200, "Europe/Oslo"), "2100-07-01T02:00:00.000+02:00");
}

}  // namespace
