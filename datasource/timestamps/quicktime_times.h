#pragma once
// Start-time candidates of MP4/QuickTime files from what the media probe read: the
// com.apple.quicktime.creationdate metadata item, the movie header's creation and modification
// dates and the first time-code track.

#include <optional>
#include <string_view>
#include <vector>

#include "datasource/document/known_timestamp.h"
#include "datasource/media/mediaprobe.h"

namespace datasource {

// Up to four candidates: creation date, encoded date, tagged date, time code.
std::vector<KnownTimestamp> quicktime_candidates(const MediaProbe& probe);

// A "QuicktimeCreationDate" candidate from a text such as 2024-06-01T14:03:07+0200: the wall
// clock in the fixed-offset zone its whole-hour offset names, else in UTC.
std::optional<KnownTimestamp> parse_quicktime_creation_date(std::string_view text);

// A movie date such as "UTC 2024-06-01 12:03:10" as a candidate of `source`, without zone.
std::optional<KnownTimestamp> parse_movie_date(std::string_view text, SourceType source);

}  // namespace datasource
