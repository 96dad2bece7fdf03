/*
 * Tests the time-zone search and suggestions in the media window: how an offset query is parsed,
 * how the zone database is searched by offset or by name, which zones are suggested and why, the
 * sorted list of common zones, and small display helpers. Offsets change with daylight saving, so
 * each search is given a wall time, and the tests use a July and a January reading to make results
 * differ by season. The expectations name real tz database zones and depend on the list
 * base::time_zone_names returns.
 */
#include "present/media_window/zone_search.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/time/zones.h"

namespace present {
namespace {

// Builds a wall-clock reading at noon unless an hour is given. The other fields, end_shift among
// them, keep their defaults.
PlacingTime wall(int32_t year, uint32_t month, uint32_t day, uint32_t hour = 12) {
  PlacingTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  return t;
}

const PlacingTime kJuly = wall(2024, 7, 1);
const PlacingTime kJanuary = wall(2024, 1, 15);

bool has(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Each expected value gives the kind, whether the sign is minus, the hours and the optional
// minutes. Text without a sign, such as "utc" or "5:30", is not an offset query and equals a
// default OffsetQuery. Three digits are read as h mm, so "+530" gives 5:30 and "+175" is malformed
// because of its 75 minutes. A trailing colon with no minutes is accepted.
TEST(ZoneSearch, OffsetQueries) {
  using Kind = OffsetQuery::Kind;
  struct Case {
    const char* name_query;
    OffsetQuery expected;
  };
  const Case cases[] = {
      {"+1", {Kind::Offset, false, 1, std::nullopt}},
      {"gmt-3", {Kind::Offset, true, 3, std::nullopt}},
      {"utc +05:30", {Kind::Offset, false, 5, 30}},
      {"+0530", {Kind::Offset, false, 5, 30}},
      {"+530", {Kind::Offset, false, 5, 30}},
      {"-3:", {Kind::Offset, true, 3, std::nullopt}},
      {"-", {Kind::SignOnly, true, std::nullopt, std::nullopt}},
      {"utc", {}},
      {"5:30", {}},
      {"new york", {}},
      {"+12345", {Kind::Malformed, false, std::nullopt, std::nullopt}},
      {"+1:75", {Kind::Malformed, false, std::nullopt, std::nullopt}},
      {"+175", {Kind::Malformed, false, std::nullopt, std::nullopt}},
      {"+123:00", {Kind::Malformed, false, std::nullopt, std::nullopt}},
      {"+1:30:00", {Kind::Malformed, false, std::nullopt, std::nullopt}},
      {"+abc", {Kind::Malformed, false, std::nullopt, std::nullopt}},
  };
  for (const Case& c : cases) EXPECT_EQ(offset_query_of(c.name_query), c.expected) << c.name_query;
}

// "+1" matches London in July (summer time) and Berlin in January. A query without minutes matches
// on hours alone, so "gmt-3" takes in St John's at -3:30, while "-3:00" asks for an exact match. A
// bare "-" lists zones at or behind UTC. Without the end shift the same 04:00 reading falls after
// the change, which gives +2 h. A zone name the database does not know gives no offset.
TEST(ZoneSearch, OffsetsAreReadAtTheReferenceWallTime) {
  EXPECT_TRUE(has(search_zones("+1", kJuly), "Europe/London"));
  EXPECT_FALSE(has(search_zones("+1", kJuly), "Europe/Berlin"));
  EXPECT_TRUE(has(search_zones("+1", kJanuary), "Europe/Berlin"));
  EXPECT_FALSE(has(search_zones("+1", kJanuary), "Europe/London"));

  // In January St John's is 3 h 30 min behind UTC and São Paulo 3 h.
  const auto gmt_minus_3 = search_zones("gmt-3", kJanuary);
  EXPECT_TRUE(has(gmt_minus_3, "America/St_Johns"));
  EXPECT_TRUE(has(gmt_minus_3, "America/Sao_Paulo"));
  const auto exactly = search_zones("-3:00", kJanuary);
  EXPECT_FALSE(has(exactly, "America/St_Johns"));
  EXPECT_TRUE(has(exactly, "America/Sao_Paulo"));

  for (const char* filter : {"UTC+05:30", "+0530"}) {
    const auto found = search_zones(filter, kJuly);
    EXPECT_TRUE(has(found, "Asia/Kolkata")) << filter;
    EXPECT_FALSE(has(found, "Asia/Kathmandu")) << filter;  // +05:45
  }
  const auto west = search_zones("-", kJuly);
  EXPECT_TRUE(has(west, "America/New_York"));
  EXPECT_TRUE(has(west, "UTC"));  // zero counts on either side
  EXPECT_FALSE(has(west, "Europe/Berlin"));
  // An end reading shifts the instant the offset is read at: an hour before the spring change.
  PlacingTime end_reading = wall(2024, 3, 31, 4);
  end_reading.end_shift = 3 * 3600;
  EXPECT_EQ(zone_offset_at("Europe/Berlin", end_reading), 3600);
  EXPECT_EQ(zone_offset_at("Europe/Berlin", wall(2024, 3, 31, 4)), 7200);
  EXPECT_EQ(zone_offset_at("Mars/Olympus", kJuly), std::nullopt);
}

// Name matching ignores case, treats blanks as underscores and trims the ends. Malformed offsets
// and signless "5:30" return nothing rather than falling back to a name search. "_" is matched
// literally, so only names containing an underscore come back.
TEST(ZoneSearch, NameQueries) {
  for (const char* filter : {"new york", "NEW_YORK", "york", "  York "}) {
    EXPECT_TRUE(has(search_zones(filter, kJuly), "America/New_York")) << filter;
  }
  const auto utc = search_zones("utc", kJuly);
  EXPECT_TRUE(has(utc, "UTC"));
  EXPECT_TRUE(has(utc, "Etc/UTC"));
  EXPECT_FALSE(has(utc, "Europe/Berlin"));
  EXPECT_TRUE(search_zones("+12345", kJuly).empty());
  EXPECT_TRUE(search_zones("5:30", kJuly).empty());
  const auto underscores = search_zones("_", kJuly);
  EXPECT_TRUE(has(underscores, "America/New_York"));
  EXPECT_TRUE(std::all_of(underscores.begin(), underscores.end(),
                          [](const std::string& n) { return n.find('_') != std::string::npos; }));
  // Blanks only: everything, in the database's order.
  EXPECT_EQ(search_zones("   ", kJuly), base::time_zone_names());
}

// Zones from the selection come first, in order, with nullopt entries skipped. Each zone gets one
// row with its reasons joined in the order selection, event zone, recent. An unknown zone from the
// selection is kept with false in its last field, but the same zone in the recent list is not
// offered. UTC carries no reason even though it is in the recent list, and Paris and Rome, later
// in that list, are not offered. An empty selection yields no rows at all, not even UTC.
TEST(ZoneChoices, OneRowPerZoneWithEveryReasonItIsOffered) {
  ZoneChoiceContext context;
  context.event_zone = "Europe/Oslo";
  context.recent_zones = {"Europe/Oslo", "UTC", "Mars/Olympus", "Asia/Tokyo", "Europe/Paris", "Europe/Rome"};
  const auto choices = build_zone_choices({std::string("Europe/Oslo"), std::nullopt, std::string("Mars/Olympus")},
                                          context);
  const std::vector<ZoneChoice> expected = {
      {"Europe/Oslo", "This selection, Event zone, Recent", true},
      {"Mars/Olympus", "This selection", false},
      {"UTC", "", true},
      {"Asia/Tokyo", "Recent", true},
  };
  EXPECT_EQ(choices, expected);
  EXPECT_TRUE(build_zone_choices({}, context).empty());
}

// Mars/Olympus has the highest count but is not offered. Of the known zones, the four highest
// counts win, and the three tied at 1 go by name, so Pacific/Auckland is dropped. The computer's
// zone leads, UTC closes the list, and a count of 1 reads "file", not "files".
TEST(ZoneChoices, TheFourMostUsedZonesTiesByName) {
  ZoneChoiceContext context;
  context.system_zone = "Asia/Tokyo";
  context.zones_in_use = {{"America/Chicago", 1}, {"Asia/Dubai", 1}, {"Europe/Berlin", 5},
                          {"Europe/Madrid", 2},   {"Mars/Olympus", 9}, {"Pacific/Auckland", 1}};
  const auto choices = build_zone_choices({std::nullopt}, context);
  const std::vector<ZoneChoice> expected = {
      {"Asia/Tokyo", "This computer", true},       {"Europe/Berlin", "Used by 5 files", true},
      {"Europe/Madrid", "Used by 2 files", true},  {"America/Chicago", "Used by 1 file", true},
      {"Asia/Dubai", "Used by 1 file", true},      {"UTC", "", true},
  };
  EXPECT_EQ(choices, expected);
}

// The size check shows that of the two choices only Berlin is in kCommonZones. The rest run from
// west to east by offset at the reference time, from Honolulu to Auckland.
TEST(ZoneChoices, CommonZonesLeaveOutTheChoicesAndSortByOffset) {
  const std::vector<ZoneChoice> choices = {{"Europe/Berlin", "This selection", true}, {"UTC", "", true}};
  const auto common = common_zone_list(kJuly, choices);
  EXPECT_EQ(common.size(), kCommonZones.size() - 1);
  EXPECT_FALSE(has(common, "Europe/Berlin"));
  EXPECT_EQ(common.front(), "Pacific/Honolulu");
  EXPECT_EQ(common.back(), "Pacific/Auckland");
  // In July Johannesburg and Madrid share +02:00 and go by name.
  const auto johannesburg = std::find(common.begin(), common.end(), "Africa/Johannesburg");
  ASSERT_NE(johannesburg, common.end());
  EXPECT_EQ(*(johannesburg + 1), "Europe/Madrid");
}

// The right text is the reason, two spaces, then a signed HH:MM offset. Without an offset it is
// the reason alone, and without a reason it is the offset alone; -12600 s is -3 h 30 min, giving
// "-03:30". The list's height cap grows with the height given but less than in proportion: 400
// gives 320, 2000 gives 900. With no time and a zero second argument, the reference is midnight of
// 1 January 1970.
TEST(ZoneChoices, RowTextsAndListHeight) {
  EXPECT_EQ(zone_row_right_text(7200, "Event zone"), "Event zone  +02:00");
  EXPECT_EQ(zone_row_right_text(std::nullopt, "This selection"), "This selection");
  EXPECT_EQ(zone_row_right_text(-12600, ""), "-03:30");
  EXPECT_EQ(zone_row_right_text(std::nullopt, ""), "");
  EXPECT_EQ(zone_list_max_height(400), 320);
  EXPECT_EQ(zone_list_max_height(1000), 650);
  EXPECT_EQ(zone_list_max_height(2000), 900);
  EXPECT_EQ(zone_reference_time(std::nullopt, 0), wall(1970, 1, 1, 0));
  EXPECT_EQ(zone_reference_time(kJuly, 0), kJuly);
}

}  // namespace
}  // namespace present
