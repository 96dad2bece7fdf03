#pragma once
// The start time printed in a subtitle sidecar: cameras that write a ".SRT" beside each ".MP4"
// put the date and time of each frame in its subtitle text.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "datasource/document/known_timestamp.h"
#include "datasource/media/bytes.h"

namespace datasource {

// The largest sidecar read; a larger one is refused.
inline constexpr std::uint64_t kMaxSrtSidecarBytes = 16ull << 20;

// The "SRT" candidate of the sidecar of a path ending in ".MP4" (upper case): the same path
// ending in ".SRT". Nothing when there is none, it cannot be read or holds no date.
std::optional<KnownTimestamp> srt_sidecar_candidate(const std::filesystem::path& video_path);

// The first date-time of the first subtitle's text, moved back by the subtitle's start offset.
std::optional<KnownTimestamp> parse_srt_timestamp(ByteView subtitle_file);

}  // namespace datasource
