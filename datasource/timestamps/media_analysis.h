#pragma once
// The analysis of one media file for import: its kind, duration, media description, the
// rotation its photo metadata asks for and every candidate start time it yields, in the order
// they are gathered. The file is read only through a `MediaFileAccess`, so the import decides
// how each read is done and the analysis decides the order and the rules.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json/value.h"
#include "base/result.h"
#include "datasource/document/known_timestamp.h"
#include "datasource/media/bytes.h"
#include "datasource/media/mediaprobe.h"
#include "datasource/timestamps/candidates.h"
#include "datasource/timestamps/exif_times.h"
#include "datasource/timestamps/file_times.h"
#include "datasource/timestamps/gpmf_times.h"
#include "datasource/zones/position_zone.h"

namespace datasource {

class MediaFileAccess {
 public:
  virtual ~MediaFileAccess() = default;
  // The file's name (its last path component).
  virtual std::string file_name() = 0;
  // The first 64 bytes (fewer for a shorter file).
  virtual Bytes head_bytes() = 0;
  virtual std::optional<KnownTimestamp> srt_candidate() = 0;
  // The GoPro telemetry's GPS candidate, if any; failures give an empty list.
  virtual std::vector<KnownTimestamp> gps_candidates() = 0;
  // Nothing when the file has no readable movie box.
  virtual std::optional<MediaProbe> media_probe() = 0;
  // Nothing when the file cannot be read or its metadata is rejected.
  virtual std::optional<ExifTimes> image_metadata() = 0;
  virtual base::Result<FileSystemTimes> file_system_times() = 0;
};

// Reads a file on the local file system with the standard readers; the GPS candidate's zone
// comes from `find_zone`, by default the built-in boundaries.
class LocalMediaFileAccess : public MediaFileAccess {
 public:
  explicit LocalMediaFileAccess(std::filesystem::path path, PositionZoneFinder find_zone = time_zone_at_position);
  std::string file_name() override;
  Bytes head_bytes() override;
  std::optional<KnownTimestamp> srt_candidate() override;
  std::vector<KnownTimestamp> gps_candidates() override;
  std::optional<MediaProbe> media_probe() override;
  std::optional<ExifTimes> image_metadata() override;
  base::Result<FileSystemTimes> file_system_times() override;

 private:
  std::filesystem::path path_;
  PositionZoneFinder find_zone_;
};

// How long a photo shows on the timeline once imported.
inline constexpr double kImportedPhotoSeconds = 10.0;

struct MediaFileAnalysis {
  MediaKind kind = MediaKind::Video;
  std::optional<double> duration_seconds;
  base::json::JsonValue media_info;
  std::vector<KnownTimestamp> candidates;  // not yet read as starts and ends
  std::optional<std::string> time_zone;     // of the first candidate
  base::TimeComponents time_components;    // of the first candidate
  std::optional<int> rotation;             // 0, 90, 180 or -90, for photos whose metadata was read
};

struct UnknownKind {};
struct NoCandidate {};
using AnalysisFailure = std::variant<UnknownKind, NoCandidate, std::string>;

// "Image" from JPEG, TIFF and PNG signatures; nothing otherwise.
std::optional<MediaKind> image_kind_from_magic(ByteView head);
// By the extension (the whole name when it has no "."), ASCII case ignored.
std::optional<MediaKind> media_kind_from_extension(std::string_view file_name);
// A track of moving pictures: more than one frame, or more than one frame per second.
bool has_video_track(const MediaProbe& probe);

std::variant<MediaFileAnalysis, AnalysisFailure> analyze_media_file(MediaFileAccess& access,
                                                                    const std::string& import_zone,
                                                                    bool want_gps_candidates);

struct ImportFailure {
  std::string path;
  std::string message;
};
ImportFailure import_failure_message(std::string path, const AnalysisFailure& failure);

}  // namespace datasource
