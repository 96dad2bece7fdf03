#pragma once
// Files that cameras write beside their videos (low-resolution previews, thumbnails,
// subtitle tracks of the recording) are set aside before probing, and why a file was not
// imported as media of its own.

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

namespace datasource {

enum class SkipKind : std::uint8_t {
  LowResolutionPreview = 0,
  Thumbnail = 1,
  SubtitlesAsTimestamp = 2,  // the subtitle file a video beside it reads its start time from
  Subtitles = 3,
  Unreadable = 4,            // the probe failed; `failure` says why
};

struct SkipReason {
  SkipKind kind = SkipKind::Unreadable;
  std::string failure;  // only for Unreadable

  static SkipReason unreadable(std::string text) { return {SkipKind::Unreadable, std::move(text)}; }
  bool operator==(const SkipReason&) const = default;
};

// "low-resolution preview", "thumbnail", "subtitles, read as a timestamp", "subtitles", or
// the failure text unchanged.
std::string file_role_label(const SkipReason& reason);

struct SkippedFile {
  std::filesystem::path path;
  SkipReason reason;

  bool operator==(const SkippedFile&) const = default;
};

// The subtitle files that belong to the ".MP4" videos among `files` (exact case): the
// video's path with ".SRT" in place of ".MP4", as stored path identities.
std::unordered_set<std::string> add_srt_companion_names(const std::vector<std::filesystem::path>& files);

struct SideFileSplit {
  std::vector<std::filesystem::path> to_probe;
  std::vector<SkippedFile> skipped;
};

// ".lrv" previews, ".thm" thumbnails and ".srt" subtitles (any letter case) are set aside;
// every other file goes to the probe. Both lists keep the order of `files`.
SideFileSplit find_srt_companions(const std::vector<std::filesystem::path>& files);

}  // namespace datasource
