#pragma once
// The media table's columns (ids, names, header texts, sort keys, widths), which of them show,
// how their widths are shared out, how a header click changes the order and how the rows are
// ordered.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "present/media_window/media_row.h"

namespace present {

// What the table is ordered by. The numbers differ from the column ids for Offset, Event Time
// and Duration.
enum class MediaSortKey : std::uint8_t { Kind = 0, SourceFile = 1, Format = 2, FileTime = 3, EventTime = 4,
                                         Duration = 5, Offset = 6 };

// Column ids 0 to 7.
inline constexpr std::uint8_t kKindColumn = 0;
inline constexpr std::uint8_t kSourceFileColumn = 1;
inline constexpr std::uint8_t kFormatColumn = 2;
inline constexpr std::uint8_t kFileTimeColumn = 3;
inline constexpr std::uint8_t kOffsetColumn = 4;
inline constexpr std::uint8_t kEventTimeColumn = 5;
inline constexpr std::uint8_t kDurationColumn = 6;
inline constexpr std::uint8_t kStatusColumn = 7;
inline constexpr std::size_t kMediaColumnCount = 8;

struct MediaColumnSpec {
  std::uint8_t id = 0;
  std::string_view name;    // as the column chooser lists it
  std::string_view header;  // empty for Kind and File status
  std::optional<MediaSortKey> sort_key;
  float preferred_width = 0;
  float minimum_width = 0;
  bool right_aligned = false;
};

const std::array<MediaColumnSpec, kMediaColumnCount>& media_columns();
const MediaColumnSpec& media_column(std::uint8_t id);

// The six switchable columns' flags in the order format, file time, offset, event time,
// duration, status (the columns with ids 2 to 7).
using OptionalColumnFlags = std::array<bool, 6>;

// Kind and Source File always, then ids 2 to 7 where their flag is set, in id order.
std::vector<std::uint8_t> visible_media_columns(const OptionalColumnFlags& flags);

// The column widths, in the order of `visible`: preferred widths, the surplus to Source File,
// or each column giving up its slack in proportion when the space is short.
std::vector<float> media_column_widths(float available_width, float item_spacing, const std::vector<std::uint8_t>& visible);

struct MediaSort {
  MediaSortKey key = MediaSortKey::FileTime;
  bool ascending = true;

  bool operator==(const MediaSort&) const = default;
};

// A header click: the current key reverses the direction, another key becomes the key,
// ascending.
MediaSort sort_after_header_click(MediaSort current, MediaSortKey clicked);

// When no visible column sorts by the key: File Time ascending when that column shows, else
// the first visible sortable column ascending. Unchanged otherwise.
MediaSort sort_for_visible_columns(MediaSort current, const std::vector<std::uint8_t>& visible);

// The hover text of a sortable header cell; none for File status.
std::optional<std::string> media_header_hover_text(std::uint8_t column, std::optional<MediaSortKey> current);

// Negative, zero or positive. A row without the value sorts after rows with it in both
// directions; descending reverses only the comparison of two present values.
int compare_media_rows(const MediaRow& a, const MediaRow& b, MediaSortKey key, bool ascending);

// Row positions in display order: a stable sort, equal rows keep document order.
std::vector<std::size_t> sorted_row_order(const std::vector<MediaRow>& rows, MediaSort sort);

}  // namespace present
