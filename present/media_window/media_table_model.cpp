/*
 * Holds the media table's fixed column list and the rules built on it. These cover which columns
 * are visible and how the available width is shared among them. They also cover how a header click
 * or a change of columns updates the sort, and the header hover. Rows are ordered by a comparison
 * and a stable sort used to draw them. Column ids index kColumns through at(), so an id past the
 * list throws. Sorting works on row indices and leaves the rows vector in the order it was built.
 */
#include "present/media_window/media_table_model.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "present/label_fit.h"

namespace present {
namespace {

// Entries are looked up by position, so each id must equal its index; the status column has no
// sort key, so its header gets no hover and it never becomes the sort.
constexpr std::array<MediaColumnSpec, kMediaColumnCount> kColumns{{
    {kKindColumn, "Kind", "", MediaSortKey::Kind, 22, 22, false},
    {kSourceFileColumn, "Source File", "Source File", MediaSortKey::SourceFile, 120, 120, false},
    {kFormatColumn, "Format", "Format", MediaSortKey::Format, 112, 56, false},
    {kFileTimeColumn, "File Time", "File Time", MediaSortKey::FileTime, 172, 70, true},
    {kOffsetColumn, "Offset (s)", "Offset (s)", MediaSortKey::Offset, 74, 48, true},
    {kEventTimeColumn, "Event Time", "Event Time", MediaSortKey::EventTime, 172, 70, true},
    {kDurationColumn, "Duration", "Duration", MediaSortKey::Duration, 72, 48, true},
    {kStatusColumn, "File status", "", std::nullopt, 96, 72, false},
}};

// Present values compared by the direction; a missing value always last.
template <class T, class Less>
int compare_present(const std::optional<T>& a, const std::optional<T>& b, bool ascending, Less less) {
  // Absent values sort last in both directions, because only the order of present values is
  // negated.
  if (!a && !b) return 0;
  if (!a) return 1;
  if (!b) return -1;
  int order = 0;
  if (less(*a, *b)) {
    order = -1;
  } else if (less(*b, *a)) {
    order = 1;
  }
  // Equal values return 0, so the stable sort keeps their original order.
  return ascending ? order : -order;
}

std::optional<double> finite(std::optional<double> value) {
  if (value && std::isfinite(*value)) return value;
  return std::nullopt;
}

std::optional<double> nudged(double offset) {
  // A zero or non-finite offset counts as absent, so rows without a nudge sort after nudged ones
  // whichever the direction.
  if (std::isfinite(offset) && offset != 0) return offset;
  return std::nullopt;
}

std::optional<MediaRowKind> known_kind(MediaRowKind kind) {
  // Unknown kinds count as absent and so sort last whichever the direction.
  if (kind == MediaRowKind::Unknown) return std::nullopt;
  return kind;
}

}  // namespace

const std::array<MediaColumnSpec, kMediaColumnCount>& media_columns() { return kColumns; }

const MediaColumnSpec& media_column(std::uint8_t id) { return kColumns.at(id); }

std::vector<std::uint8_t> visible_media_columns(const OptionalColumnFlags& flags) {
  // Kind and Source File are always shown; flag i shows the column at kFormatColumn + i, so the
  // flags follow the column order from Format on.
  std::vector<std::uint8_t> visible{kKindColumn, kSourceFileColumn};
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (flags[i]) visible.push_back(static_cast<std::uint8_t>(kFormatColumn + i));
  }
  return visible;
}

std::vector<float> media_column_widths(float available_width, float item_spacing,
                                       const std::vector<std::uint8_t>& visible) {
  std::vector<float> widths;
  float total = 0;
  float slack = 0;
  for (std::uint8_t id : visible) {
    widths.push_back(media_column(id).preferred_width);
    total += widths.back();
    slack += media_column(id).preferred_width - media_column(id).minimum_width;
  }
  // Spacing lies only between columns: n columns have n − 1 gaps.
  const float spacing = visible.empty() ? 0.0f : item_spacing * static_cast<float>(visible.size() - 1);
  const float room = available_width - spacing;
  if (room >= total) {
    for (std::size_t i = 0; i < visible.size(); ++i) {
      // All spare room goes to Source File.
      if (visible[i] == kSourceFileColumn) widths[i] += room - total;
    }
  } else if (slack > 0) {
    // When short of room, each column gives up a share of the shortfall in proportion to its own
    // slack, and shrink is capped at the total slack so none goes below its minimum. Example:
    // slacks 56 and 102 (total 158) with a shortfall of 79 take 28 and 51.
    const float shrink = std::min(total - room, slack);
    for (std::size_t i = 0; i < visible.size(); ++i) {
      const MediaColumnSpec& column = media_column(visible[i]);
      widths[i] -= (column.preferred_width - column.minimum_width) * shrink / slack;
    }
  }
  return widths;
}

MediaSort sort_after_header_click(MediaSort current, MediaSortKey clicked) {
  // Clicking the current sort column flips the direction; any other column starts ascending.
  if (clicked == current.key) return {current.key, !current.ascending};
  return {clicked, true};
}

MediaSort sort_for_visible_columns(MediaSort current, const std::vector<std::uint8_t>& visible) {
  const auto shows = [&](std::uint8_t id) { return std::find(visible.begin(), visible.end(), id) != visible.end(); };
  for (std::uint8_t id : visible) {
    // A sort whose column is still visible is kept unchanged.
    if (media_column(id).sort_key == current.key) return current;
  }
  // Otherwise File Time ascending is preferred, then the first visible sortable column; if nothing
  // visible sorts, the sort is left as it was.
  if (shows(kFileTimeColumn)) return {MediaSortKey::FileTime, true};
  for (std::uint8_t id : visible) {
    if (const auto key = media_column(id).sort_key) return {*key, true};
  }
  return current;
}

std::optional<std::string> media_header_hover_text(std::uint8_t column, std::optional<MediaSortKey> current) {
  const std::optional<MediaSortKey> key = media_column(column).sort_key;
  if (!key) return std::nullopt;
  // Comparing the optionals means a sortable column matches only when it is the current sort.
  std::string text = key == current ? "Click to reverse the order" : "Click to sort by this column";
  text += "\nRight-click to choose columns";
  if (column == kFileTimeColumn) {
    text += "\n\nOrdered by the instant, not by the clock reading — rows can carry different time zones";
  }
  return text;
}

int compare_media_rows(const MediaRow& a, const MediaRow& b, MediaSortKey key, bool ascending) {
  const auto numbers = [](double x, double y) { return x < y; };
  // Names and formats compare with channel_name_order.
  const auto names = [](const std::string& x, const std::string& y) { return channel_name_order(x, y); };
  switch (key) {
    case MediaSortKey::Kind:
      return compare_present(known_kind(a.kind), known_kind(b.kind), ascending,
                             [](MediaRowKind x, MediaRowKind y) { return x < y; });
    case MediaSortKey::SourceFile:
      return compare_present(std::optional<std::string>(a.name), std::optional<std::string>(b.name), ascending, names);
    case MediaSortKey::Format: return compare_present(a.format, b.format, ascending, names);
    case MediaSortKey::FileTime: return compare_present(finite(a.file_start), finite(b.file_start), ascending, numbers);
    case MediaSortKey::EventTime: return compare_present(finite(a.start), finite(b.start), ascending, numbers);
    case MediaSortKey::Duration: {
      const auto known = [](const MediaRow& row) {
        // Durations that are absent, negative, not finite or a year or more sort as absent, that
        // is, last.
        return plausible_media_duration(row.duration) ? row.duration : std::nullopt;
      };
      return compare_present(known(a), known(b), ascending, numbers);
    }
    case MediaSortKey::Offset: return compare_present(nudged(a.offset), nudged(b.offset), ascending, numbers);
  }
  return 0;
}

std::vector<std::size_t> sorted_row_order(const std::vector<MediaRow>& rows, MediaSort sort) {
  std::vector<std::size_t> order(rows.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // The stable sort keeps document order among rows that compare equal, including all rows lacking
  // the key.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return compare_media_rows(rows[a], rows[b], sort.key, sort.ascending) < 0;
  });
  return order;
}

}  // namespace present
