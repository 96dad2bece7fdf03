#pragma once
// One media file of a document (video, photo or audio): where the file lies, how its
// recording is placed on the timeline, and what is known of its contents; and the rules the
// rest of the program asks of it (start instant, file location, sound, known timestamps).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/record.h"
#include "datasource/document/known_timestamp.h"
#include "datasource/document/media_info.h"
#include "datasource/document/time_values.h"
#include "datasource/relink/relink_map.h"

namespace datasource {

struct Asset {
  std::optional<std::string> key;
  std::optional<std::string> name;
  std::optional<std::string> kind;  // "Video", "Image", "Audio"; any text is kept
  std::optional<std::string> path;
  std::vector<std::string> relative_path_components;
  std::optional<TimeComponents> file_start_time_components;
  std::optional<std::string> file_time_zone;
  std::optional<std::string> start_or_end;  // "Start" or "End"; any text is kept
  double time_offset_seconds = 0;
  std::optional<double> duration_seconds;
  std::optional<std::string> preferred_source_type;
  std::vector<Timestamp> timestamps;
  std::optional<MediaInfo> media_info;
  bool is_360_video = false;
  std::optional<double> rotate_degrees;
  std::optional<double> user_rotation;
  std::optional<std::string> fallback_youtube_id;
  std::optional<std::string> fallback_url;
  std::optional<std::string> url;
  std::optional<std::string> kwix_media_file_id;

  static constexpr std::string_view json_name = "Asset";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(
        optional("key", &Asset::key), optional("name", &Asset::name),
        optional("kind", &Asset::kind), optional("path", &Asset::path),
        default_also_null("relativePathComponents", &Asset::relative_path_components),
        optional("fileStartTimeComponents", &Asset::file_start_time_components),
        optional("fileTimeZone", &Asset::file_time_zone),
        optional("startOrEnd", &Asset::start_or_end),
        default_also_null("timeOffsetSeconds", &Asset::time_offset_seconds, 0.0),
        optional("durationSeconds", &Asset::duration_seconds),
        optional("preferredSourceType", &Asset::preferred_source_type),
        default_also_null("timestamps", &Asset::timestamps),
        optional("mediaInfo", &Asset::media_info),
        default_also_null("is360Video", &Asset::is_360_video, false),
        optional("rotateDegrees", &Asset::rotate_degrees),
        optional("userRotation", &Asset::user_rotation),
        optional("fallbackYoutubeId", &Asset::fallback_youtube_id),
        optional("fallbackUrl", &Asset::fallback_url), optional("url", &Asset::url),
        optional("kwixMediaFileId", &Asset::kwix_media_file_id));
  }
  TAVIO_JSON_RECORD(Asset)

  // The instant (Unix seconds) at which the recording starts: the components of the first
  // timestamp from the preferred source (null components: no start), else the file's own
  // start components; read in the asset's zone, else the fallback zone, else as UTC; plus
  // the offset; less the duration when the time marks the end of the recording.
  std::optional<double> start_time(std::optional<std::string_view> fallback_zone) const;

  // The components that choice picks, as the media window shows them.
  static std::optional<TimeComponents> time_components_for_source(
      const std::optional<std::string>& source, const std::vector<Timestamp>& timestamps,
      const std::optional<TimeComponents>& fallback);

  // Every timestamp of a known kind with components, in list order.
  std::vector<KnownTimestamp> known_timestamps() const;

  // The stored path when it exists, else the document folder joined with the relative
  // components when that exists.
  std::optional<std::filesystem::path> existing_file_path(
      const std::filesystem::path& document_folder) const;

  // Where the file should be, without looking at the disk: the stored path, else the
  // relative components, else the name, in the document folder.
  std::optional<std::filesystem::path> candidate_file_path(
      const std::filesystem::path& document_folder) const;

  // The existing file, else where the remembered relink answers put the candidate.
  std::optional<std::filesystem::path> locate_file(const std::filesystem::path& document_folder,
                                                   const RelinkMap& relinks) const;

  // Kind "Audio", or a track of type "Audio".
  bool has_audio() const;

  bool operator==(const Asset&) const = default;
};

// The known form of a timestamp: a source that names one of the kinds, and components.
std::optional<KnownTimestamp> timestamp_to_known_source(const Timestamp& t);

}  // namespace datasource
