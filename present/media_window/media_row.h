#pragma once
// One media file as the media window's table lists it: its kind, name, format text, start
// instants, duration, display zone and offset, and whether the file cannot be found. Built
// from the document on every pass of the window; rows hold copies, never references into it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/time/time_components.h"
#include "datasource/document/asset.h"
#include "datasource/import/file_system.h"
#include "datasource/relink/relink_map.h"
#include "datasource/timestamps/candidates.h"

namespace present {

// In this order: the table sorts kinds video < image < audio, unknown last.
enum class MediaRowKind : std::uint8_t { Video, Image, Audio, Unknown };

// A file that is not where the document expects it, for the locate request.
struct MissingMediaFile {
  std::filesystem::path expected_path;
  bool audio = false;  // the asset's kind is exactly "Audio"

  bool operator==(const MissingMediaFile&) const = default;
};

struct MediaRow {
  MediaRowKind kind = MediaRowKind::Unknown;
  std::string name;  // "?" for a file without a name
  std::optional<MissingMediaFile> missing;
  std::optional<std::string> format;
  std::optional<double> start;       // absolute UTC epoch seconds, offset included
  std::optional<double> file_start;  // `start` without the offset
  std::optional<double> duration;    // as stored
  std::string zone;                  // the zone the file's own time is shown in
  std::optional<std::string> source;
  std::optional<std::string> start_or_end;
  std::optional<std::string> file_zone;
  double offset = 0;

  bool operator==(const MediaRow&) const = default;
};

// The row of one asset. `event_zone` is the document's event zone text as stored; `files` tells
// which paths exist.
MediaRow media_row_from_asset(const datasource::Asset& asset, const std::filesystem::path& document_folder,
                              const datasource::RelinkMap& relinks, const std::optional<std::string>& event_zone,
                              const datasource::FileSystem& files = datasource::local_file_system());

// "Video / H.264", "Photo / HEIC", "Audio / MP3", the codec alone for an unknown kind; none
// when no track gives a format.
std::optional<std::string> media_format_text(const datasource::Asset& asset);

// The asset's own zone, else the event zone, when the zone database knows it; else "UTC".
std::string media_display_zone(const datasource::Asset& asset, const std::optional<std::string>& event_zone);

// The wall-clock reading that places a file now, with the shift of an end reading.
struct PlacingTime {
  double end_shift = 0;
  std::int32_t year = 0;
  std::uint32_t month = 1;  // 1 to 12
  std::uint32_t day = 1;
  std::uint32_t hour = 0;
  std::uint32_t minute = 0;
  std::uint32_t second = 0;

  bool operator==(const PlacingTime&) const = default;
};

// What the interpretation bar reads of one file's time.
struct FileTimeFacts {
  std::optional<double> duration;
  std::optional<base::TimeComponents> file_time;  // month from 0, as stored
  std::optional<PlacingTime> placing_time;
  std::string name;
  std::vector<datasource::TimestampCandidate> candidates;
  std::optional<std::string> preferred_source;
  std::string start_or_end;  // "Start" when the asset has none
  std::optional<std::string> zone;
  double offset = 0;

  bool operator==(const FileTimeFacts&) const = default;
};

FileTimeFacts file_time_facts(const datasource::Asset& asset, const MediaRow& row);

// A duration the table treats as known: finite, not negative and under a year.
bool plausible_media_duration(std::optional<double> duration);

// The earliest start and the latest end of the rows, in event time: rows without a finite
// start are skipped; a row ends at its start plus a plausible duration, else at its start.
struct MediaTimeSpan {
  double earliest = 0;
  double latest = 0;

  bool operator==(const MediaTimeSpan&) const = default;
};
std::optional<MediaTimeSpan> media_rows_time_span(const std::vector<MediaRow>& rows);

}  // namespace present
