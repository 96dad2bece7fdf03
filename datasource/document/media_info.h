#pragma once
// The stored description of a media file's contents: its tracks, each with its kind and
// five facts kept as the texts the probe wrote (numbers included).

#include <optional>
#include <string>
#include <vector>

#include "base/json/record.h"

namespace datasource {

struct MediaTrack {
  std::optional<std::string> type;  // "@type": "Video", "Audio", ...
  std::optional<std::string> format;
  std::optional<std::string> codec_id;
  std::optional<std::string> width;
  std::optional<std::string> height;
  std::optional<std::string> duration;

  static constexpr std::string_view json_name = "MediaTrack";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(optional("@type", &MediaTrack::type),
                           optional("Format", &MediaTrack::format),
                           optional("CodecID", &MediaTrack::codec_id),
                           optional("Width", &MediaTrack::width),
                           optional("Height", &MediaTrack::height),
                           optional("Duration", &MediaTrack::duration));
  }
  TAVIO_JSON_RECORD(MediaTrack)
  bool operator==(const MediaTrack&) const = default;
};

struct MediaInfo {
  std::vector<MediaTrack> tracks;

  static constexpr std::string_view json_name = "MediaInfo";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(default_also_null("tracks", &MediaInfo::tracks));
  }
  TAVIO_JSON_RECORD(MediaInfo)
  bool operator==(const MediaInfo&) const = default;
};

}  // namespace datasource
