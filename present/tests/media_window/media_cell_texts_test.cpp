/*
 * Tests the text helpers for media table cells and hovers: middle elision of names, times and
 * spans in a named zone with their UTC offsets, durations, offsets, and the hover and note texts
 * built from a MediaRow. Instants are Unix seconds built by utc() below. Unusable input such as
 * NaN, an unknown zone or a missing value is expected to give "—" or an empty text, depending on
 * the helper.
 */
#include "present/media_window/media_cell_texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/time/utc.h"
#include "base/utf8.h"

namespace present {
namespace {

// Feeds the helpers a value that is not a number, to check that it is rejected rather than
// formatted.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Here the month counts from one, unlike TimeComponents, so utc(2024, 6, 1, ...) is 1 June. The
// result is dereferenced unchecked, so only valid dates may be passed.
double utc(int64_t y, uint32_t mo, uint32_t d, uint32_t h, uint32_t mi, uint32_t s) {
  return *base::unix_time_from_utc_components(y, mo, d, h, mi, s, 0);
}

// Every character one unit wide.
float characters(std::string_view text) { return static_cast<float>(base::utf8_code_points(text).size()); }

// elide_middle keeps n characters around the ellipsis, the end getting the extra one when n is
// odd: n = 3 keeps "a" and "ef". Characters are counted as code points, so multi-byte letters are
// never split.
TEST(MediaCellTexts, ElidesInTheMiddleByCharacters) {
  struct Case {
    std::string_view text;
    std::size_t n;
    std::string_view expected;
  };
  const Case cases[] = {
      {"abcdef", 0, "…"},   {"abcdef", 1, "…f"},    {"abcdef", 2, "a…f"},
      {"abcdef", 3, "a…ef"}, {"äöüßéè", 4, "äö…éè"}, {"äöüßéè", 5, "äö…ßéè"},
  };
  for (const Case& c : cases) EXPECT_EQ(elide_middle(c.text, c.n), c.expected) << c.text << " " << c.n;
}

// fit_name_to_width measures text with the given callback. It returns the name whole if it fits,
// otherwise the longest middle elision that fits.
TEST(MediaCellTexts, ANameIsShownWholeOrAsTheLongestEllipsisThatFits) {
  const std::string name = "GX010042.MP4";
  EXPECT_EQ(fit_name_to_width(name, 12, characters), name);
  EXPECT_EQ(fit_name_to_width(name, 7, characters), "GX0…MP4");
  // The 6 units leave room for five letters beside the ellipsis, split 2 and 3.
  EXPECT_EQ(fit_name_to_width(name, 6, characters), "GX…MP4");  // the end one more for an odd count
  EXPECT_EQ(fit_name_to_width(name, 1, characters), "…");
  // Even when the ellipsis alone is wider than the space, a positive width still shows it; a zero
  // or negative width shows nothing.
  EXPECT_EQ(fit_name_to_width(name, 0.5f, characters), "…");  // too narrow for any character
  EXPECT_EQ(fit_name_to_width(name, 0, characters), "");
  EXPECT_EQ(fit_name_to_width(name, -3, characters), "");
}

// The offset is that of the named zone at that instant, and the clock is shown to whole seconds,
// so 0.9 s is dropped rather than rounded up.
TEST(MediaCellTexts, TimesCarryTheirZonesOffset) {
  const double summer = utc(2024, 6, 1, 12, 3, 27);
  EXPECT_EQ(format_time_in_zone(summer, "Europe/Berlin"), "2024-06-01 14:03:27 +02:00");
  // Half-hour offsets are shown in full, here a zone 2 h 30 min behind UTC.
  EXPECT_EQ(format_time_in_zone(summer, "America/St_Johns"), "2024-06-01 09:33:27 -02:30");
  EXPECT_EQ(format_time_in_zone(summer + 0.9, "UTC"), "2024-06-01 12:03:27 +00:00");  // no milliseconds
  // Local mean time before 1937 was 19 min 32 s ahead of UTC.
  EXPECT_EQ(format_time_in_zone(utc(1920, 1, 1, 0, 0, 0), "Europe/Amsterdam"), "1920-01-01 00:19:32 +00:19:32");
  // A missing time, NaN or an unknown zone name each give "—".
  EXPECT_EQ(format_time_in_zone(std::nullopt, "UTC"), "—");
  EXPECT_EQ(format_time_in_zone(kNaN, "UTC"), "—");
  EXPECT_EQ(format_time_in_zone(summer, "Mars/Olympus"), "—");
  EXPECT_EQ(utc_offset_label(kNaN, "UTC"), std::nullopt);
  // -12600 s is 3 h 30 min, and 1172 s is 19 min 32 s. Seconds are appended only when the offset
  // is not a whole number of minutes.
  EXPECT_EQ(format_utc_offset(-12600), "-03:30");
  EXPECT_EQ(format_utc_offset(0), "+00:00");
  EXPECT_EQ(format_utc_offset(1172), "+00:19:32");
}

// The duration is rounded to whole seconds first, so 3599.5 becomes 3600 and shows as an hour;
// under an hour it is minutes and two-digit seconds.
TEST(MediaCellTexts, DurationsAreRoundedBeforeTheyAreSplit) {
  struct Case {
    std::optional<double> seconds;
    const char* expected;
  };
  // Negative values other than -0, NaN, infinity, a missing value and 31,536,000 s (365 days) all
  // give "—".
  const Case cases[] = {
      {3599.5, "1:00:00"}, {3599.4, "59:59"}, {0.4, "0:00"},      {7, "0:07"},
      {3723, "1:02:03"},   {59.5, "1:00"},    {-0.0, "0:00"},     {-1, "—"},
      {kNaN, "—"},         {31'536'000, "—"}, {std::nullopt, "—"}, {std::numeric_limits<double>::infinity(), "—"},
  };
  for (const Case& c : cases) EXPECT_EQ(duration_cell_text(c.seconds), c.expected) << c.seconds.value_or(-99);
}

// The offset cell always shows a sign and three decimals, so -0.0004 is written as "-0.000 s",
// unlike the media bar's "0".
TEST(MediaCellTexts, OffsetCell) {
  EXPECT_EQ(offset_cell_text(2), "+2.000 s");
  EXPECT_EQ(offset_cell_text(-0.04), "-0.040 s");
  // An exact zero of either sign, NaN and infinity give an empty cell.
  EXPECT_EQ(offset_cell_text(-0.0004), "-0.000 s");
  EXPECT_EQ(offset_cell_text(0), "");
  EXPECT_EQ(offset_cell_text(-0.0), "");
  EXPECT_EQ(offset_cell_text(kNaN), "");
  EXPECT_EQ(offset_cell_text(std::numeric_limits<double>::infinity()), "");
}

// A video row named GX010042.MP4 whose shown zone is the one given; tests add the remaining
// fields.
MediaRow row_in(std::string zone) {
  MediaRow row;
  row.name = "GX010042.MP4";
  row.kind = MediaRowKind::Video;
  row.zone = std::move(zone);
  return row;
}

// The file-time hover names the zone in one of two ways, and appends the note on where the time
// came from when there is one.
TEST(MediaCellTexts, TimeHoversNameTheZoneAndWhereTheTimeCameFrom) {
  MediaRow own = row_in("Europe/Berlin");
  own.file_zone = "Europe/Berlin";
  // The file's own zone matches the shown zone, so the zone gets a line of its own.
  EXPECT_EQ(file_time_hover(own), "File time\nTime zone Europe/Berlin");

  MediaRow borrowed = row_in("Europe/Paris");
  // Without a zone of its own, the row is shown in a borrowed zone named inline, and it has no
  // source, so there is no note.
  EXPECT_EQ(file_time_hover(borrowed), "File time, in Europe/Paris");
  EXPECT_EQ(media_time_note(borrowed), std::nullopt);

  MediaRow end = row_in("UTC");
  end.source = "QuicktimeCreationDate";
  end.start_or_end = "End";
  end.offset = 2.5;
  const std::string note = "Placed from QuicktimeCreationDate\nThe recorded instant is the END of the clip";
  EXPECT_EQ(media_time_note(end), note);
  EXPECT_EQ(file_time_hover(end), "File time, in UTC\n" + note);
  // The event-time hover gives the event zone and the offset, written as in the offset cell,
  // before the note. A row with no offset shows just the zone.
  EXPECT_EQ(event_time_hover(end, "Europe/Oslo"), "Event time, in Europe/Oslo — file time +2.500 s\n" + note);
  EXPECT_EQ(event_time_hover(borrowed, "UTC"), "Event time, in UTC");
}

// The source hover pairs the name with the kind word, unless the file is missing: then it warns
// and gives the expected path.
TEST(MediaCellTexts, SourceHoversAndTheLocatePrompt) {
  EXPECT_EQ(source_file_hover(row_in("UTC")), "GX010042.MP4 — Video");
  MediaRow missing = row_in("UTC");
  missing.kind = MediaRowKind::Audio;
  missing.missing = MissingMediaFile{"/media/a.wav", true};
  EXPECT_EQ(source_file_hover(missing),
            "GX010042.MP4\n\n⚠ This file is not where the document expects it:\n/media/a.wav");
  EXPECT_EQ(locate_hover(*missing.missing), "Point at the file, or at the folder holding it.\nExpected: /media/a.wav");
  EXPECT_EQ(media_kind_word(MediaRowKind::Image), "Photo");
  EXPECT_EQ(media_kind_word(MediaRowKind::Unknown), "Unknown kind");
}

// A span within one offset writes it once at the end; a span across a change of offset writes
// both.
TEST(MediaCellTexts, ASpanShowsBothOffsetsOnlyWhenTheyDiffer) {
  // Summer time in Berlin ends on 2024-10-27 at 01:00 UTC.
  const MediaTimeSpan across{utc(2024, 10, 26, 7, 58, 2), utc(2024, 10, 27, 10, 40, 15)};
  // 07:58:02 UTC falls before the change at +02:00 and 10:40:15 UTC after it at +01:00.
  EXPECT_EQ(time_span_label(across, "Europe/Berlin"), "09:58:02 +02:00 – 11:40:15 +01:00");
  const MediaTimeSpan summer{utc(2024, 6, 1, 7, 58, 2), utc(2024, 6, 1, 9, 40, 15)};
  EXPECT_EQ(time_span_label(summer, "Europe/Berlin"), "09:58:02 – 11:40:15 +02:00");
  // An unknown zone gives a dash for each end, and no span gives an empty label.
  EXPECT_EQ(time_span_label(summer, "Mars/Olympus"), "— – —");
  EXPECT_EQ(time_span_label(std::nullopt, "UTC"), "");

  // The summary lists the span, a "·" separator and the file count.
  EXPECT_EQ(group_summary_items(summer, "Europe/Berlin", true, 12),
            (std::vector<std::string>{"09:58:02 – 11:40:15 +02:00", "·", "12 files"}));
  // With no span only the count appears, and one file takes the singular. With the flag false, no
  // span and no files, the list is empty.
  EXPECT_EQ(group_summary_items(std::nullopt, "UTC", true, 1), (std::vector<std::string>{"1 file"}));
  EXPECT_TRUE(group_summary_items(std::nullopt, "UTC", false, 0).empty());
}

}  // namespace
}  // namespace present
