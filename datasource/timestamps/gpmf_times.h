#pragma once
// The start time of a GoPro video from the GPS fixes of its telemetry track: a window of at
// most a minute within the first five minutes is read, the earliest fix dates the start, and
// the median position of the fixes names the time zone of the candidate.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "datasource/document/known_timestamp.h"
#include "datasource/media/bytes.h"
#include "datasource/media/isobmff.h"

namespace datasource {

// A telemetry sample larger than this is skipped unread.
inline constexpr std::uint32_t kMaxGpmfSampleBytes = 16u << 20;

struct GpsFix {
  double media_time = 0;  // seconds from the start of the telemetry track
  double utc_time = 0;    // Unix seconds
  double latitude = 0;
  double longitude = 0;
};

struct GpsTimes {
  double media_time = 0;  // of the earliest fix
  double utc_time = 0;    // of the earliest fix
  double median_latitude = 0;
  double median_longitude = 0;
};

// What the GPS walk of one sample remembers of the current stream.
struct GpmfStreamState {
  std::optional<double> gpsu_time;
  std::optional<std::vector<double>> scal;
  std::optional<Bytes> type;
  std::optional<std::uint32_t> gpsf_fix;
};

// Unix seconds of a GPSU text "yymmddhhmmss.sss" (UTC, years from 2000), surrounding white space
// allowed; nothing for an impossible date or a malformed text.
std::optional<double> parse_gpsu(std::string_view text);

// The GPS fixes of one telemetry sample that starts at `start` and lasts `duration` seconds:
// those of its first usable GPS9 element when there are any, else of its first usable GPS5.
std::vector<GpsFix> gpmf_sample_fixes(ByteView sample, double start, double duration);

// Seconds from `start` to `end` of a track, from its media header and its sample table.
struct SecondsRange {
  double start = 0;
  double end = 0;
};

// The windows `gpmf_gps_times` scans for a track of `length` seconds (0 or less: unknown).
SecondsRange gpmf_first_window(double length);
SecondsRange gpmf_second_window(double length);

// The track length used to place the scan windows: the media header's duration and the
// sample table's extent, the shorter of the two when both are known.
double gpmf_track_length(ByteView trak, const TrackSamples& samples);

// Error: the movie box cannot be read, or the file cannot be reopened. No value: no telemetry
// track, an unreadable sample table, or no fix.
base::Result<std::optional<GpsTimes>> gpmf_gps_times(const std::filesystem::path& path);

// Maps a latitude and longitude in degrees to an IANA zone name, or to nothing.
using PositionZoneFinder = std::function<std::optional<std::string>(double latitude, double longitude)>;

// The "GPS Time (GoPro GPMF)" candidate: the start instant rounded to whole milliseconds, as
// the wall clock in the zone `find_zone` gives for the median position (UTC without one).
std::optional<KnownTimestamp> gpmf_candidate(const GpsTimes& times, const PositionZoneFinder& find_zone);

}  // namespace datasource
