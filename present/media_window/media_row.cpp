/*
 * Turns one document asset into the table's MediaRow and the interpretation bar's FileTimeFacts,
 * and computes the time span of a set of rows. Kind strings map to MediaRowKind. The format text
 * comes from the first track of the matching type, with a few codec names replaced. The
 * missing-file check asks the relink-aware locator. The start instant comes from the asset given
 * the event zone, and removing the offset gives the file time. media_rows_time_span then reads
 * those rows, using plausible_media_duration to decide where each one ends.
 */
#include "present/media_window/media_row.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/time/civil.h"
#include "base/time/zones.h"
#include "base/unicode_space.h"
#include "datasource/document/asset_location.h"

namespace present {
namespace {

// 365 days of seconds; a duration at or above it is treated as unknown.
constexpr double kYearSeconds = 31'536'000.0;

MediaRowKind row_kind(const std::optional<std::string>& kind) {
  // Only these exact strings match; an absent kind, a different case or any other text gives
  // Unknown.
  if (kind == "Video") return MediaRowKind::Video;
  if (kind == "Image") return MediaRowKind::Image;
  if (kind == "Audio") return MediaRowKind::Audio;
  return MediaRowKind::Unknown;
}

std::string shown_name(const std::optional<std::string>& name) {
  // An absent or empty name shows as "?", so rows and facts always carry a non-empty name.
  return name && !name->empty() ? *name : std::string("?");
}

// The trimmed "Format" of the first track of that type; none when that track has none.
std::optional<std::string> first_track_format(const datasource::MediaInfo& info, std::string_view type) {
  for (const datasource::MediaTrack& track : info.tracks) {
    // Only the first track of the type is consulted: if it has no format, or only white space,
    // later tracks of that type are not tried.
    if (track.type != type) continue;
    if (!track.format) return std::nullopt;
    const std::string_view trimmed = base::trim_unicode_white_space(*track.format);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
  }
  return std::nullopt;
}

std::string renamed(std::string codec, std::initializer_list<std::pair<std::string_view, std::string_view>> names) {
  for (const auto& [from, to] : names) {
    // The first pair whose source equals the whole codec text wins; anything unmatched keeps its
    // own text.
    if (codec == from) return std::string(to);
  }
  return codec;
}

std::optional<std::string> codec_text(const datasource::MediaInfo& info) {
  // Video is tried before image and audio, so a file with both video and audio tracks is described
  // by its video codec; a type whose first track gives no format falls through to the next type.
  if (auto video = first_track_format(info, "Video")) {
    return renamed(std::move(*video), {{"HEVC", "H.265 (HEVC)"}, {"AVC", "H.264"}});
  }
  if (auto image = first_track_format(info, "Image")) return renamed(std::move(*image), {{"HEVC", "HEIC"}});
  if (auto audio = first_track_format(info, "Audio")) {
    return renamed(std::move(*audio), {{"MPEG Audio", "MP3"}, {"PCM", "WAV"}});
  }
  return std::nullopt;
}

std::optional<MissingMediaFile> missing_file(const datasource::Asset& asset, const std::filesystem::path& folder,
                                             const datasource::RelinkMap& relinks, const datasource::FileSystem& files) {
  // A file the locator finds, directly or through a relink, is not missing.
  if (datasource::locate_asset_file(asset, folder, relinks, files)) return std::nullopt;
  std::optional<std::filesystem::path> expected = asset.candidate_file_path(folder);
  // Without an expected path there is nothing to locate, so the asset is not reported missing
  // either.
  if (!expected) return std::nullopt;
  return MissingMediaFile{std::move(*expected), asset.kind == "Audio"};
}

datasource::MediaKind candidate_kind(MediaRowKind kind) {
  switch (kind) {
    case MediaRowKind::Image: return datasource::MediaKind::Image;
    case MediaRowKind::Audio: return datasource::MediaKind::Audio;
    // Unknown maps to Video here, though file_time_facts calls this only for known kinds.
    default: return datasource::MediaKind::Video;
  }
}

std::optional<PlacingTime> placing_time(const datasource::Asset& asset) {
  const std::optional<base::TimeComponents> components = datasource::Asset::time_components_for_source(
      asset.preferred_source_type, asset.timestamps, asset.file_start_time_components);
  if (!components) return std::nullopt;
  // Stored months count from 0, so the month is shifted to 1 to 12 for the calendar check and a
  // stored month above 11 is rejected. Example: stored month 1 with date 29 in a non-leap year
  // fails validation.
  const std::uint32_t month = components->month + 1;
  if (components->month > 11 || !base::is_valid_calendar_date(components->year, month, components->date)) {
    return std::nullopt;
  }
  // The stored year must fit int32 before it is narrowed.
  if (components->year < std::numeric_limits<std::int32_t>::min() ||
      components->year > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  PlacingTime placing;
  // end_shift is the stored duration only for an asset marked "End" that has one; a start reading,
  // or an end reading without a duration, gets 0.
  placing.end_shift = asset.start_or_end == "End" && asset.duration_seconds ? *asset.duration_seconds : 0.0;
  placing.year = static_cast<std::int32_t>(components->year);
  placing.month = month;
  placing.day = components->date;
  placing.hour = components->hour;
  placing.minute = components->minute;
  placing.second = components->second;
  return placing;
}

}  // namespace

std::optional<std::string> media_format_text(const datasource::Asset& asset) {
  if (!asset.media_info) return std::nullopt;
  std::optional<std::string> codec = codec_text(*asset.media_info);
  if (!codec) return std::nullopt;
  switch (row_kind(asset.kind)) {
    // Example: a Video asset whose first video track says AVC gives "Video / H.264".
    case MediaRowKind::Video: return "Video / " + *codec;
    case MediaRowKind::Image: return "Photo / " + *codec;
    case MediaRowKind::Audio: return "Audio / " + *codec;
    case MediaRowKind::Unknown: break;
  }
  // An unknown kind shows the codec without a prefix.
  return codec;
}

std::string media_display_zone(const datasource::Asset& asset, const std::optional<std::string>& event_zone) {
  // The asset's own zone takes precedence even when the database does not know it: such a zone
  // gives "UTC" rather than falling back to the event zone.
  const std::optional<std::string>& candidate = asset.file_time_zone ? asset.file_time_zone : event_zone;
  if (!candidate || !base::is_known_time_zone(*candidate)) return "UTC";
  return *candidate;
}

MediaRow media_row_from_asset(const datasource::Asset& asset, const std::filesystem::path& document_folder,
                              const datasource::RelinkMap& relinks, const std::optional<std::string>& event_zone,
                              const datasource::FileSystem& files) {
  MediaRow row;
  row.kind = row_kind(asset.kind);
  row.name = shown_name(asset.name);
  row.missing = missing_file(asset, document_folder, relinks, files);
  row.format = media_format_text(asset);
  std::optional<std::string_view> zone;
  if (event_zone) zone = *event_zone;
  row.start = asset.start_time(zone);
  if (row.start) {
    // The file time is the start without the hand-set offset. Example: start 1000 with offset 2.5
    // gives file_start 997.5.
    const double file_start = *row.start - asset.time_offset_seconds;
    if (std::isfinite(file_start)) {
      row.file_start = file_start;
    } else {
      // When removing the offset gives a value that is not finite, the start is dropped too, so
      // start and file_start are always present together or both absent.
      row.start.reset();
    }
  }
  // The duration is copied unchecked; readers use plausible_media_duration to decide whether to
  // trust it.
  row.duration = asset.duration_seconds;
  row.zone = media_display_zone(asset, event_zone);
  row.source = asset.preferred_source_type;
  row.start_or_end = asset.start_or_end;
  row.file_zone = asset.file_time_zone;
  row.offset = asset.time_offset_seconds;
  return row;
}

FileTimeFacts file_time_facts(const datasource::Asset& asset, const MediaRow& row) {
  FileTimeFacts facts;
  facts.duration = row.duration;
  facts.file_time = asset.file_start_time_components;
  facts.placing_time = placing_time(asset);
  facts.name = shown_name(asset.name);
  if (row.kind != MediaRowKind::Unknown) {
    // Candidates are expanded only for a known kind; an Unknown row keeps an empty list.
    facts.candidates = datasource::expand_start_end_candidates(asset.known_timestamps(), candidate_kind(row.kind));
  }
  facts.preferred_source = asset.preferred_source_type;
  facts.start_or_end = asset.start_or_end.value_or("Start");
  facts.zone = asset.file_time_zone;
  facts.offset = asset.time_offset_seconds;
  return facts;
}

bool plausible_media_duration(std::optional<double> duration) {
  // -0 counts as zero, not as negative.
  return duration && std::isfinite(*duration) && *duration >= 0 && *duration < kYearSeconds;
}

std::optional<MediaTimeSpan> media_rows_time_span(const std::vector<MediaRow>& rows) {
  std::optional<MediaTimeSpan> span;
  for (const MediaRow& row : rows) {
    // Rows without a finite start add nothing; when none qualifies, the span stays empty.
    if (!row.start || !std::isfinite(*row.start)) continue;
    const double start = *row.start;
    // Example: starts 100 and 50, with durations 30 and none, give a span from 50 to 130.
    const double end = plausible_media_duration(row.duration) ? start + *row.duration : start;
    if (!span) {
      span = MediaTimeSpan{start, end};
    } else {
      span->earliest = std::min(span->earliest, start);
      span->latest = std::max(span->latest, end);
    }
  }
  return span;
}

}  // namespace present
