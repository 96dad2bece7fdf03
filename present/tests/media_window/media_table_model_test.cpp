/*
 * Tests the model behind the media table: the order rows take for each sort key and direction,
 * which columns show for a set of visibility flags, how widths are shared out, and how the sort
 * changes after a header click or when its column is hidden. Each test builds MediaRow values with
 * small helpers and compares the result with a literal expectation. Orders are read back as lists
 * of names, so a failure prints the names in the order they came out.
 */
#include "present/media_window/media_table_model.h"

#include <gtest/gtest.h>

#include <limits>
#include <numeric>

namespace present {
namespace {
namespace media_table_model_test {

// Used as a duration and an offset that is set but is not a number; the expectations put it among
// the missing values, in document order.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Sets only the name and leaves every other field at its default, so each test fills in just the
// field it sorts on.
MediaRow named(std::string name) {
  MediaRow row;
  row.name = std::move(name);
  return row;
}

// sorted_row_order gives indices into rows, not rows, so this maps each index back to its name.
std::vector<std::string> names_in_order(const std::vector<MediaRow>& rows, MediaSort sort) {
  std::vector<std::string> out;
  for (std::size_t i : sorted_row_order(rows, sort)) out.push_back(rows[i].name);
  return out;
}

// "a.mp4" and "A.mp4" tie without case, and the byte tie-break puts "A" (0x41) before "a" (0x61)
// even though "A" comes later in the document. Descending reverses the whole order, tie-break
// included.
TEST(MediaTableOrder, SourceFileIsCaseInsensitiveThenByBytes) {
  const std::vector<MediaRow> rows = {named("b.mp4"), named("a.mp4"), named("A.mp4")};
  EXPECT_EQ(names_in_order(rows, {MediaSortKey::SourceFile, true}), (std::vector<std::string>{"A.mp4", "a.mp4", "b.mp4"}));
  EXPECT_EQ(names_in_order(rows, {MediaSortKey::SourceFile, false}),
            (std::vector<std::string>{"b.mp4", "a.mp4", "A.mp4"}));
}

// Ascending, the valid durations run -0.0, 5, 10, 10, so -0.0 counts as a real zero. The negative,
// year-long and NaN durations follow "none" in document order, in both directions. Equal values
// such as the two tens keep document order even when descending. For offsets, zero is placed with
// NaN after the nonzero values, in document order, in both directions.
TEST(MediaTableOrder, MissingValuesStayLastInBothDirectionsAndTiesKeepDocumentOrder) {
  auto with_duration = [](std::string name, std::optional<double> duration) {
    MediaRow row = named(std::move(name));
    row.duration = duration;
    return row;
  };
  const std::vector<MediaRow> durations = {
      with_duration("none", std::nullopt), with_duration("ten", 10),       with_duration("negative", -1),
      with_duration("year", 31'536'000),   with_duration("five", 5),       with_duration("nan", kNaN),
      with_duration("ten-again", 10),      with_duration("minus-zero", -0.0)};
  EXPECT_EQ(names_in_order(durations, {MediaSortKey::Duration, true}),
            (std::vector<std::string>{"minus-zero", "five", "ten", "ten-again", "none", "negative", "year", "nan"}));
  EXPECT_EQ(names_in_order(durations, {MediaSortKey::Duration, false}),
            (std::vector<std::string>{"ten", "ten-again", "five", "minus-zero", "none", "negative", "year", "nan"}));

  auto with_offset = [](std::string name, double offset) {
    MediaRow row = named(std::move(name));
    row.offset = offset;
    return row;
  };
  const std::vector<MediaRow> offsets = {with_offset("zero-a", 0), with_offset("plus", 2), with_offset("zero-b", 0),
                                         with_offset("minus", -3), with_offset("nan", kNaN)};
  EXPECT_EQ(names_in_order(offsets, {MediaSortKey::Offset, true}),
            (std::vector<std::string>{"minus", "plus", "zero-a", "zero-b", "nan"}));
  EXPECT_EQ(names_in_order(offsets, {MediaSortKey::Offset, false}),
            (std::vector<std::string>{"plus", "minus", "zero-a", "zero-b", "nan"}));
}

// east starts 7200 s before utc as an instant, so it sorts first by both File Time and Event Time.
// The row with an infinite file_start sorts with the missing values after "none", whichever
// direction is used. Kind orders Video, Image, Audio, and Unknown stays last even when descending.
// Format sorts by its text, so "Video…" comes before "Audio…" when descending, and the row with no
// format comes last.
TEST(MediaTableOrder, TimesAreInstantsAndKindsFollowVideoImageAudio) {
  // 10:00 in UTC+2 happened before 10:00 in UTC: the instants decide, not the readings.
  MediaRow east = named("east");
  east.file_start = 1000.0 - 7200.0;
  east.start = east.file_start;
  MediaRow utc = named("utc");
  utc.file_start = 1000.0;
  utc.start = 5.0;  // event time differs from file time by an offset
  MediaRow none = named("none");
  MediaRow infinite = named("inf");
  infinite.file_start = std::numeric_limits<double>::infinity();
  const std::vector<MediaRow> rows = {none, utc, infinite, east};
  EXPECT_EQ(names_in_order(rows, {MediaSortKey::FileTime, true}),
            (std::vector<std::string>{"east", "utc", "none", "inf"}));
  EXPECT_EQ(names_in_order(rows, {MediaSortKey::EventTime, true}),
            (std::vector<std::string>{"east", "utc", "none", "inf"}));
  EXPECT_EQ(names_in_order(rows, {MediaSortKey::EventTime, false}),
            (std::vector<std::string>{"utc", "east", "none", "inf"}));

  auto of_kind = [](std::string name, MediaRowKind kind) {
    MediaRow row = named(std::move(name));
    row.kind = kind;
    return row;
  };
  const std::vector<MediaRow> kinds = {of_kind("other", MediaRowKind::Unknown), of_kind("sound", MediaRowKind::Audio),
                                       of_kind("photo", MediaRowKind::Image), of_kind("film", MediaRowKind::Video)};
  EXPECT_EQ(names_in_order(kinds, {MediaSortKey::Kind, true}),
            (std::vector<std::string>{"film", "photo", "sound", "other"}));
  EXPECT_EQ(names_in_order(kinds, {MediaSortKey::Kind, false}),
            (std::vector<std::string>{"sound", "photo", "film", "other"}));

  MediaRow h264 = named("h264");
  h264.format = "Video / H.264";
  MediaRow unformatted = named("unformatted");
  MediaRow audio = named("audio");
  audio.format = "Audio / AAC";
  EXPECT_EQ(names_in_order({unformatted, h264, audio}, {MediaSortKey::Format, false}),
            (std::vector<std::string>{"h264", "audio", "unformatted"}));
}

// The six flags control columns 2 to 7 in turn, so flag i shows column i + 2. Columns 0 and 1
// appear whatever the flags are.
TEST(MediaTableColumns, VisibleColumnsKeepKindAndSourceFileAndFollowTheFlags) {
  EXPECT_EQ(visible_media_columns({true, true, true, false, true, true}),
            (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 6, 7}));
  EXPECT_EQ(visible_media_columns({false, false, false, false, false, false}), (std::vector<std::uint8_t>{0, 1}));
  EXPECT_EQ(visible_media_columns({false, true, false, true, false, false}), (std::vector<std::uint8_t>{0, 1, 3, 5}));
  // Each sortable column has a sort key, and Status has none, so sorting cannot be set from its
  // header.
  EXPECT_EQ(media_column(kOffsetColumn).sort_key, MediaSortKey::Offset);
  EXPECT_EQ(media_column(kEventTimeColumn).sort_key, MediaSortKey::EventTime);
  EXPECT_EQ(media_column(kDurationColumn).sort_key, MediaSortKey::Duration);
  EXPECT_FALSE(media_column(kStatusColumn).sort_key);
}

TEST(MediaTableColumns, WidthsGiveTheSurplusToSourceFileOrShareOutTheSlack) {
  // Minimum widths are the preferred widths less their slack: 22, 120, 56, 70. No width goes below
  // them, even when they add up to 268 and the given width is only 50. The sum then exceeds the
  // given width.
  const std::vector<std::uint8_t> visible = {0, 1, 2, 3};  // preferred 22+120+112+172 = 426, slack 0+0+56+102
  // Room enough: 600 − 3 × 8 spacing = 576, surplus 150 to Source File.
  EXPECT_EQ(media_column_widths(600, 8, visible), (std::vector<float>{22, 270, 112, 172}));
  // Short by 79 (426 − 347): each gives up its slack × 79 / 158, half of it.
  EXPECT_EQ(media_column_widths(371, 8, visible), (std::vector<float>{22, 120, 84, 121}));
  // Far too narrow: every column at its minimum.
  EXPECT_EQ(media_column_widths(50, 8, visible), (std::vector<float>{22, 120, 56, 70}));
  // Only fixed columns: nothing to give up.
  EXPECT_EQ(media_column_widths(10, 8, {0, 1}), (std::vector<float>{22, 120}));
}

// Clicking a different key starts it ascending, and clicking the current key flips its direction.
// When the sort column is hidden, the fallback starts ascending again and drops the old descending
// direction. Kind is column 0, which is always visible.
TEST(MediaTableSort, HeaderClicksAndHiddenSortColumns) {
  MediaSort sort;  // a new window: File Time ascending
  EXPECT_EQ(sort, (MediaSort{MediaSortKey::FileTime, true}));
  sort = sort_after_header_click(sort, MediaSortKey::Duration);
  EXPECT_EQ(sort, (MediaSort{MediaSortKey::Duration, true}));
  sort = sort_after_header_click(sort, MediaSortKey::Duration);
  EXPECT_EQ(sort, (MediaSort{MediaSortKey::Duration, false}));
  EXPECT_EQ(sort_after_header_click(sort, MediaSortKey::Duration), (MediaSort{MediaSortKey::Duration, true}));

  const std::vector<std::uint8_t> all = visible_media_columns({true, true, true, true, true, true});
  EXPECT_EQ(sort_for_visible_columns({MediaSortKey::Offset, false}, all), (MediaSort{MediaSortKey::Offset, false}));
  // Duration hidden: back to File Time.
  EXPECT_EQ(sort_for_visible_columns({MediaSortKey::Duration, false}, visible_media_columns({true, true, true, true, false, true})),
            (MediaSort{MediaSortKey::FileTime, true}));
  // File Time hidden while it is the key: the first visible sortable column, Kind.
  EXPECT_EQ(sort_for_visible_columns({MediaSortKey::FileTime, false}, visible_media_columns({true, false, true, false, true, true})),
            (MediaSort{MediaSortKey::Kind, true}));
}

// The text depends on whether the column is the current sort key. Only the File Time column adds
// the note about instants. Status gets no text because it cannot be sorted.
TEST(MediaTableSort, HeaderHoverTexts) {
  EXPECT_EQ(media_header_hover_text(kFormatColumn, MediaSortKey::FileTime),
            "Click to sort by this column\nRight-click to choose columns");
  EXPECT_EQ(media_header_hover_text(kFormatColumn, MediaSortKey::Format),
            "Click to reverse the order\nRight-click to choose columns");
  EXPECT_EQ(media_header_hover_text(kFileTimeColumn, MediaSortKey::FileTime),
            "Click to reverse the order\nRight-click to choose columns\n\nOrdered by the instant, not by the clock "
            "reading — rows can carry different time zones");
  EXPECT_FALSE(media_header_hover_text(kStatusColumn, MediaSortKey::FileTime));
}

}  // namespace media_table_model_test
}  // namespace
}  // namespace present
