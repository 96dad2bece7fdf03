#pragma once
// The media probe: what the `moov` box of a video or audio file says about its tracks, its
// duration, its dates, its QuickTime metadata items and its first time-code track.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "datasource/media/bytes.h"

namespace datasource {

struct TimeCodeInfo {
  std::optional<double> frame_rate;
  std::optional<std::uint64_t> first_sample_offset;
  std::optional<std::string> time_code_text;
  std::optional<std::string> encoded_date;
  std::optional<std::string> tagged_date;
  bool non_drop = false;
  std::uint32_t frames_per_second = 0;
};

struct ProbedTrack {
  std::string kind;  // "General", "Video" or "Audio"
  std::vector<std::pair<std::string, std::string>> extra;
  std::optional<std::string> format;
  std::optional<std::string> title;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  std::optional<std::uint32_t> rotation;
  std::optional<std::uint32_t> frame_count;
  std::optional<std::uint32_t> timescale;
  std::optional<std::uint64_t> duration;
};

struct MediaProbe {
  std::optional<double> duration_seconds;
  std::optional<TimeCodeInfo> time_code;
  std::vector<ProbedTrack> tracks;
  std::optional<std::string> encoded_date;
  std::optional<std::string> tagged_date;
  bool fragmented = false;
};

// Reads the file's `moov` and probes it; the first time-code sample is read from the file.
// Errors are those of `read_moov`.
base::Result<MediaProbe> probe_media_file(const std::filesystem::path& path);

// Probes the `moov` payload of a file of `file_bytes` bytes; never fails, missing parts stay
// empty.
MediaProbe probe_moov(ByteView moov, std::uint64_t file_bytes);

// The format name of a sample-entry code ("avc1" gives "AVC"), or nothing.
std::optional<std::string> sample_entry_format(FourCC code);

// Seconds since 1904-01-01 UTC as "UTC 2024-05-01 09:03:07"; nothing for 0 and 2^63 or more.
std::optional<std::string> format_mp4_date(std::uint64_t seconds_since_1904);

// Frame number at a frame rate as "HH:MM:SS:FF"; nothing unless 1 <= fps <= 1000.
std::optional<std::string> format_time_code(std::uint32_t frame_number, std::uint32_t frames_per_second);

// The shortest decimal text that reads back to the same value, never with an exponent.
std::string format_plain_decimal(double value);
std::string format_plain_decimal(float value);

}  // namespace datasource
