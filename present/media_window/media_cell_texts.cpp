/*
 * Formats the media window's cell texts and hover notes. These cover names shortened in the middle
 * to fit a width, clock times and UTC offsets in a zone, offsets, durations and group summaries.
 * Missing, non-finite or unplaceable times show as a dash, and name widths come from a
 * caller-supplied measure.
 */
#include "present/media_window/media_cell_texts.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

#include "base/time/zones.h"
#include "base/utf8.h"
#include "present/media_duration.h"
#include "present/media_window/media_window_texts.h"

namespace present {
namespace {

constexpr std::string_view kEllipsis = "…";
constexpr std::string_view kNoTime = "—";

// The byte position where each character starts, plus the end.
std::vector<std::size_t> character_starts(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A byte starts a character unless it is a UTF-8 continuation byte (10xxxxxx); the final entry
    // lets starts[count] slice to the end.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  starts.push_back(text.size());
  return starts;
}

std::string clock_text(double instant, std::string_view zone) {
  if (!std::isfinite(instant)) return std::string(kNoTime);
  const auto local = base::local_components_in_zone(instant, zone);
  if (!local) return std::string(kNoTime);
  return fmt::format("{:02}:{:02}:{:02}", local->hour, local->minute, local->second);
}

}  // namespace

std::string elide_middle(std::string_view text, std::size_t n) {
  // Invalid bytes count as the characters they will be drawn as.
  const std::string valid = base::utf8_lossy(text);
  const std::vector<std::size_t> starts = character_starts(valid);
  const std::size_t count = starts.size() - 1;
  // Keeps n/2 leading and the remaining trailing characters around the ellipsis: n = 5 on
  // "abcdefgh" gives "ab…fgh".
  const std::size_t head = std::min(n / 2, count);
  const std::size_t tail = std::min(n - n / 2, count);
  std::string out(valid.substr(0, starts[head]));
  out += kEllipsis;
  out += valid.substr(starts[count - tail]);
  return out;
}

std::string fit_name_to_width(std::string_view name, float available,
                              const std::function<float(std::string_view)>& width_of) {
  // Written as a negation so that NaN widths also return empty.
  if (!(available > 0)) return {};
  // A name that already fits comes back unchanged, without an ellipsis.
  if (width_of(name) <= available) return std::string(name);
  const std::size_t count = character_starts(base::utf8_lossy(name)).size() - 1;
  // Binary search for the most kept characters whose elided text fits; the upper bound is count-1
  // since keeping all already failed, and when nothing fits, lo stays 0 and the result is the
  // ellipsis alone.
  std::size_t lo = 0;
  std::size_t hi = count == 0 ? 0 : count - 1;
  while (lo < hi) {
    // Rounds up so that lo = mid always moves and the loop ends: lo 3, hi 4 tries 4.
    const std::size_t mid = (lo + hi + 1) / 2;
    if (width_of(elide_middle(name, mid)) <= available) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return elide_middle(name, lo);
}

std::string format_utc_offset(std::int32_t seconds) {
  const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(seconds));
  // Widened to 64 bits before llabs, with the sign written separately: -19800 gives "-05:30", and
  // 3725 gives "+01:02:05" since seconds appear only when not whole minutes.
  std::string text = fmt::format("{}{:02}:{:02}", seconds < 0 ? '-' : '+', magnitude / 3600, magnitude / 60 % 60);
  if (magnitude % 60 != 0) text += fmt::format(":{:02}", magnitude % 60);
  return text;
}

std::optional<std::string> utc_offset_label(double instant, std::string_view zone) {
  if (!std::isfinite(instant)) return std::nullopt;
  const std::optional<std::int32_t> offset = base::utc_offset_in_zone(instant, zone);
  if (!offset) return std::nullopt;
  return format_utc_offset(*offset);
}

std::string format_time_in_zone(std::optional<double> instant, std::string_view zone) {
  if (!instant || !std::isfinite(*instant)) return std::string(kNoTime);
  const auto local = base::local_components_in_zone(*instant, zone);
  if (!local) return std::string(kNoTime);
  std::string text = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", local->year, local->month, local->day,
                                 local->hour, local->minute, local->second);
  // The offset is appended only when the zone yields one for that instant.
  if (const auto offset = utc_offset_label(*instant, zone)) text += " " + *offset;
  return text;
}

std::string offset_cell_text(double offset) {
  // Zero and non-finite offsets leave the cell empty; others show a sign and three decimals, so
  // 2.5 gives "+2.500 s".
  if (offset == 0 || !std::isfinite(offset)) return {};
  return fmt::format("{:+.3f} s", offset);
}

std::string duration_cell_text(std::optional<double> duration) {
  if (!plausible_media_duration(duration)) return std::string(kNoTime);
  const DurationParts p = *split_rounded_duration(*duration, 1);
  // Hours appear only when non-zero: 1 h 2 min 5 s shows "1:02:05", and 1 min 5 s shows "1:05".
  if (p.hours > 0) return fmt::format("{}:{:02}:{:02}", p.hours, p.minutes, p.seconds);
  return fmt::format("{}:{:02}", p.minutes, p.seconds);
}

std::string_view media_kind_word(MediaRowKind kind) {
  switch (kind) {
    case MediaRowKind::Video: return "Video";
    case MediaRowKind::Image: return "Photo";
    case MediaRowKind::Audio: return "Audio";
    case MediaRowKind::Unknown: break;
  }
  return "Unknown kind";
}

std::string source_file_hover(const MediaRow& row) {
  if (!row.missing) return fmt::format("{} — {}", row.name, media_kind_word(row.kind));
  return fmt::format("{}\n\n⚠ This file is not where the document expects it:\n{}", row.name,
                     row.missing->expected_path.string());
}

std::optional<std::string> media_time_note(const MediaRow& row) {
  std::vector<std::string> lines;
  // Each present fact adds one line: the placing source, an END note when the reading is "End",
  // and a non-empty file zone; none gives no note.
  if (row.source && !row.source->empty()) lines.push_back("Placed from " + *row.source);
  if (row.start_or_end == "End") lines.emplace_back("The recorded instant is the END of the clip");
  if (row.file_zone && !row.file_zone->empty()) lines.push_back("Time zone " + *row.file_zone);
  if (lines.empty()) return std::nullopt;
  return fmt::format("{}", fmt::join(lines, "\n"));
}

std::string file_time_hover(const MediaRow& row) {
  // The zone is named only when the file has no zone of its own or its zone differs from the
  // row's.
  std::string text = row.file_zone && !row.file_zone->empty() && *row.file_zone == row.zone
                         ? std::string("File time")
                         : "File time, in " + row.zone;
  if (const auto note = media_time_note(row)) text += "\n" + *note;
  return text;
}

std::string event_time_hover(const MediaRow& row, std::string_view event_zone) {
  std::string text = fmt::format("Event time, in {}", event_zone);
  // Mentions the offset only when finite and non-zero, in the offset cell's format.
  if (std::isfinite(row.offset) && row.offset != 0) text += " — file time " + offset_cell_text(row.offset);
  if (const auto note = media_time_note(row)) text += "\n" + *note;
  return text;
}

std::string locate_hover(const MissingMediaFile& missing) {
  return "Point at the file, or at the folder holding it.\nExpected: " + missing.expected_path.string();
}

std::string time_span_label(const std::optional<MediaTimeSpan>& span, std::string_view zone) {
  if (!span) return {};
  const std::optional<std::string> first = utc_offset_label(span->earliest, zone);
  const std::optional<std::string> last = utc_offset_label(span->latest, zone);
  const std::string start = clock_text(span->earliest, zone);
  const std::string end = clock_text(span->latest, zone);
  // Without offsets for both ends the times stand bare; differing offsets, as across a
  // daylight-saving change, follow each time, and a shared one is written once at the end.
  if (!first || !last) return fmt::format("{} – {}", start, end);
  if (*first != *last) return fmt::format("{} {} – {} {}", start, *first, end, *last);
  return fmt::format("{} – {} {}", start, end, *first);
}

std::vector<std::string> group_summary_items(const std::optional<MediaTimeSpan>& span, std::string_view event_zone,
                                             bool group_shown, std::size_t file_count) {
  std::vector<std::string> items;
  // The dot separator follows the time span only when there is one, before the file count of a
  // shown group.
  if (std::string label = time_span_label(span, event_zone); !label.empty()) {
    items.push_back(std::move(label));
    items.emplace_back("·");
  }
  if (group_shown) items.push_back(file_count_label(file_count));
  return items;
}

}  // namespace present
