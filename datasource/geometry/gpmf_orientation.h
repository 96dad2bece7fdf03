#pragma once
// Orientation data from the telemetry track of a GoPro video: gravity vectors (GRAV),
// orientation quaternions (CORI, IORI) and the device name (DVNM) of every telemetry sample.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"
#include "datasource/geometry/orientation_streams.h"
#include "datasource/media/bytes.h"

namespace datasource {

// The most orientation samples a second a camera records in one stream (GoPro times GRAV, CORI
// and IORI by the video's frames, 400 at most), with room to spare.
inline constexpr double kHighestOrientationRate = 500;

// What the walk over a track's telemetry gathers; the scale and the sample's place are set
// afresh for every sample.
struct GpmfOrientationWalk {
  // The most samples one stream keeps; a stream that holds more sets `over_limit` and keeps the
  // rest no longer.
  std::size_t sample_limit = SIZE_MAX;
  bool over_limit = false;
  double scale = 1;
  std::optional<std::string> device_name;
  std::vector<GravitySample> gravity;
  std::vector<QuaternionSample> cori;
  std::vector<QuaternionSample> iori;
  bool grav_seen = false;
  bool cori_seen = false;
  bool iori_seen = false;
  double sample_start = 0;
  double sample_duration = 0;
};

// Walks one telemetry sample (or any GPMF byte range) into `walk`. Each structure of a stream
// is timed at the middle of its share of the sample.
void gpmf_walk_orientation(ByteView bytes, GpmfOrientationWalk& walk);

struct GpmdTrackWalk {
  bool has_track = false;
  double end_time = 0;  // seconds: the latest sample end
  std::size_t sample_count = 0;
  // The walk stopped where the track held more than it can: more orientation samples a stream
  // than its length at kHighestOrientationRate, or samples of more bytes than the file holds
  // (tables can point at the same bytes again and again).
  bool over_budget = false;
};

// Walks every sample of the file's last telemetry ("gpmd") track into `walk`, within the budget
// above (a walk over budget logs one line). Samples that cannot be read, or are larger than the
// telemetry sample cap, are skipped. Errors: "open {}: {}" and the movie-box errors of
// `read_moov`.
base::Result<GpmdTrackWalk> read_gpmd_samples(const std::filesystem::path& path, GpmfOrientationWalk& walk);

// The orientation streams of a GoPro video; nothing when it has no telemetry track, when its
// telemetry is over budget, or when it has no gravity or CORI data and no stream that came out
// empty.
base::Result<std::optional<OrientationStreams>> read_gpmf_orientation(const std::filesystem::path& path);

}  // namespace datasource
