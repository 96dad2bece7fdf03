#pragma once
// What the cells of the media table say: elided names, times with their UTC offsets, offsets,
// durations, hover texts, and the group's span and count line. Drawing is the window's; these
// are the texts.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "present/media_window/media_row.h"

namespace present {

inline constexpr std::string_view kOffsetCellHover =
    "This asset has been nudged by hand (Media > offset adjuster).";

// The first ⌊n/2⌋ characters, "…", then the last n − ⌊n/2⌋ characters (characters are Unicode
// scalar values); "…" alone for n = 0.
std::string elide_middle(std::string_view text, std::size_t n);

// The name as a cell of that width shows it: whole when it fits, else the longest middle
// elision that fits ("…" alone when none does); empty for a width that is not positive.
std::string fit_name_to_width(std::string_view name, float available,
                              const std::function<float(std::string_view)>& width_of);

// "+02:00", "-03:30", "+00:19:32": seconds east of UTC as sign, hours and minutes, with the
// seconds only when they are not zero.
std::string format_utc_offset(std::int32_t seconds);

// The zone's UTC offset at the instant; none for an instant that is not finite or a zone the
// database does not know.
std::optional<std::string> utc_offset_label(double instant, std::string_view zone);

// "2024-06-01 14:03:27 +02:00"; "—" without an instant or when the zone cannot convert it.
std::string format_time_in_zone(std::optional<double> instant, std::string_view zone);

// "+2.000 s"; empty for an offset that is zero or not finite.
std::string offset_cell_text(double offset);

// "1:02:03", "59:59", "0:07" after rounding to whole seconds; "—" for a duration that is
// absent, not finite, negative or a year or more.
std::string duration_cell_text(std::optional<double> duration);

// "Video", "Photo", "Audio", "Unknown kind".
std::string_view media_kind_word(MediaRowKind kind);

// The hover of the Source File cell.
std::string source_file_hover(const MediaRow& row);

// The extra lines of the time hovers: where the time came from, an end reading, the zone.
std::optional<std::string> media_time_note(const MediaRow& row);

std::string file_time_hover(const MediaRow& row);
std::string event_time_hover(const MediaRow& row, std::string_view event_zone);

// The hover of a missing file's "Locate…" button.
std::string locate_hover(const MissingMediaFile& missing);

// "09:58:02 – 11:40:15 +02:00", with both offsets when they differ; empty without a span.
std::string time_span_label(const std::optional<MediaTimeSpan>& span, std::string_view zone);

// The group header's summary items from right to left: the span, "·", the file count, each
// only when it applies.
std::vector<std::string> group_summary_items(const std::optional<MediaTimeSpan>& span, std::string_view event_zone,
                                             bool group_shown, std::size_t file_count);

}  // namespace present
