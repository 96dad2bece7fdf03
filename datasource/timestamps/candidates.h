#pragma once
// Start-time candidates of a media file: every raw time read from the file, read as the
// start or as the end of the recording, the labels the media window shows for them, and the
// rule that picks the default candidate of a newly imported file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datasource/document/known_timestamp.h"

namespace datasource {

enum class StartOrEnd : uint8_t { Start = 0, End = 1 };

// "Start" or "End", as stored in an asset's "startOrEnd".
std::string_view start_or_end_name(StartOrEnd value);

enum class MediaKind : uint8_t { Video = 0, Image = 1, Audio = 2 };

struct TimestampCandidate {
  KnownTimestamp timestamp;
  StartOrEnd start_or_end = StartOrEnd::Start;
  MediaKind media_kind = MediaKind::Video;

  bool operator==(const TimestampCandidate&) const = default;
};

// Each raw time as a start, followed (except for photos and for SRT and GPMF times, which
// only ever mark a start) by the same time as an end.
std::vector<TimestampCandidate> expand_start_end_candidates(
    const std::vector<KnownTimestamp>& raw, MediaKind media_kind);

// "EXIF Creation Time" for a photo; "File Modification Time = End of Video" otherwise.
std::string describe_timestamp_source(const TimestampCandidate& candidate);

// The start instant of stored components: read in `zone` (else `fallback_zone`), else as
// UTC; for an end reading the duration (0 when unknown, not when NaN) is subtracted.
std::optional<double> unix_time_of_components(const base::TimeComponents& components,
                                              bool is_end,
                                              const std::optional<std::string>& zone,
                                              std::optional<double> duration,
                                              const std::optional<std::string>& fallback_zone);

// The instant of the first start reading of an encoded date, read in `zone`.
std::optional<double> encoded_date_unix_time(const std::vector<TimestampCandidate>& candidates,
                                             const std::optional<std::string>& zone);

// Index of the candidate a new file starts with; none only for an empty list.
// `shared_encoded_date` is set for a scan batch in which two files share an encoded date.
std::optional<size_t> default_candidate_index(const std::vector<TimestampCandidate>& candidates,
                                              std::optional<double> duration,
                                              bool shared_encoded_date,
                                              const std::optional<std::string>& zone);

}  // namespace datasource
