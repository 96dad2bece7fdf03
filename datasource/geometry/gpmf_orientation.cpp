/*
 * Reads orientation telemetry out of a GoPro file. read_gpmd_samples finds the last gpmd track in
 * the movie box, reads each of its samples from the file and hands it to gpmf_walk_orientation,
 * which passes every GPMF element to handle_element. The GpmfOrientationWalk is the shared state:
 * before each sample read_gpmd_samples resets its scale and sets the sample's start and duration;
 * handle_element updates the scale from STRM and SCAL and appends GRAV, CORI and IORI structures;
 * for_each_structure enforces the per-stream limit. read_gpmf_orientation then sorts the gathered
 * streams by time and packages them with a rate taken from the track's end time.
 */
#include "datasource/geometry/gpmf_orientation.h"

#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "datasource/media/gpmf.h"
#include "datasource/media/isobmff.h"
#include "datasource/media/regular_file.h"
#include "datasource/media/text.h"
#include "datasource/timestamps/gpmf_times.h"

namespace datasource {

namespace {

// Reinterprets the u16 at offset as a signed two's-complement value, so 0xFFFF reads as -1. The
// read is dereferenced unchecked, so callers must make sure two bytes exist: the SCAL branch
// checks the payload size, and structures hold at least 2 * values bytes.
double i16_at(ByteView bytes, std::size_t offset) {
  return static_cast<double>(static_cast<std::int16_t>(*read_u16(bytes, offset)));
}

// Calls `take(structure, time)` for every structure of a stream element that holds `values`
// big-endian i16 values, when the element qualifies and `kept` samples leave room for it under
// the walk's limit.
template <class Take>
void for_each_structure(const GpmfElement& e, GpmfOrientationWalk& walk, std::size_t values, std::size_t kept,
                        Take take) {
  // Only 's' elements qualify. Because the division is integer, a 7-byte structure counts as 3
  // values and qualifies as GRAV. A zero scale is turned away here, so no division by zero
  // follows.
  if (e.type != 's' || e.repeat < 1 || walk.scale == 0 || e.structure_size / 2 != values) return;
  // The test is split in two so that kept + repeat cannot overflow. With limit 1000, kept 990 and
  // repeat 20, 990 > 980 rejects the element. A rejected element is dropped whole, not cut short,
  // and read_gpmd_samples stops after the current sample.
  if (e.repeat > walk.sample_limit || kept > walk.sample_limit - e.repeat) {
    walk.over_limit = true;
    return;
  }
  // Each of the repeat structures is timed at the middle of its equal slice of the sample. Start
  // 2.0 s, duration 1.0 s and repeat 4 give 2.125, 2.375, 2.625 and 2.875 s.
  for (std::size_t j = 0; j < e.repeat; ++j) {
    const double time =
        walk.sample_start + (static_cast<double>(j) + 0.5) * walk.sample_duration / static_cast<double>(e.repeat);
    take(e.payload.subspan(j * e.structure_size, e.structure_size), time);
  }
}

// Four i16 values, each divided by the current scale and narrowed to float, kept in the order they
// are stored.
void take_quaternions(const GpmfElement& e, GpmfOrientationWalk& walk, std::vector<QuaternionSample>& out) {
  for_each_structure(e, walk, 4, out.size(), [&](ByteView s, double time) {
    const auto value = [&](std::size_t i) { return static_cast<float>(i16_at(s, 2 * i) / walk.scale); };
    out.push_back({time, value(0), value(1), value(2), value(3)});
  });
}

// Element order matters: a SCAL must come before the GRAV, CORI or IORI it scales within the same
// stream, because the scale is read when the structures are taken.
void handle_element(const GpmfElement& e, GpmfOrientationWalk& walk) {
  // A type of 0 marks a nested container. Entering a STRM puts the scale back to 1, so a SCAL from
  // an earlier stream does not carry over into this one.
  if (e.type == 0) {
    if (e.key == FourCC("STRM")) walk.scale = 1;
  } else if (e.key == FourCC("DVNM")) {
    // The first nonempty device name of the whole walk is kept; later DVNM elements, including
    // those in later samples, are ignored.
    if (walk.device_name) return;
    std::string name = trim_nuls_and_space(utf8_lossy(e.payload));
    if (!name.empty()) walk.device_name = std::move(name);
  } else if (e.key == FourCC("SCAL")) {
    // Only the first i16 of a SCAL is used. A zero, short or non-'s' SCAL leaves the previous
    // scale in place.
    if (e.type != 's' || e.payload.size() < 2) return;
    if (const double scale = i16_at(e.payload, 0); scale != 0) walk.scale = scale;
  } else if (e.key == FourCC("GRAV")) {
    // The seen flags are set even when no structure qualifies, so read_gpmf_orientation can report
    // a stream that was present but came out empty.
    walk.grav_seen = true;
    for_each_structure(e, walk, 3, walk.gravity.size(), [&](ByteView s, double time) {
      const auto v = GravitySample::from_vector(i16_at(s, 0) / walk.scale, i16_at(s, 2) / walk.scale,
                                                i16_at(s, 4) / walk.scale);
      if (v) walk.gravity.push_back({time, *v});
    });
  } else if (e.key == FourCC("CORI")) {
    walk.cori_seen = true;
    take_quaternions(e, walk, walk.cori);
  } else if (e.key == FourCC("IORI")) {
    walk.iori_seen = true;
    take_quaternions(e, walk, walk.iori);
  }
}

// Stable, so samples with equal times keep the order in which they were walked.
template <class Sample>
void sort_by_time(std::vector<Sample>& samples) {
  std::stable_sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.time < b.time; });
}

}  // namespace

void gpmf_walk_orientation(ByteView bytes, GpmfOrientationWalk& walk) {
  // A nested element is seen before its children, so a "STRM" resets the scale for its own
  // stream; the walk's depth limit bounds the recursion.
  walk_gpmf(bytes, [&](const GpmfElement& e) { handle_element(e, walk); });
}

namespace {

// The most samples a stream of a track `length` seconds long keeps (a second more, so that a
// track of unknown or rounded length still holds its samples).
std::size_t orientation_sample_limit(double length) {
  // Allows one extra second at 500 samples a second. A 10 s track allows (10 + 1) * 500 = 5500
  // samples per stream, and a zero or negative length still allows 500.
  const double limit = (std::max(length, 0.0) + 1.0) * kHighestOrientationRate;
  // Capped at 2^52 so that the cast from double stays defined for huge or infinite lengths.
  return limit < 0x1p52 ? static_cast<std::size_t>(limit) : std::size_t{1} << 52;
}

}  // namespace

base::Result<GpmdTrackWalk> read_gpmd_samples(const std::filesystem::path& path, GpmfOrientationWalk& walk) {
  auto file = RegularFile::open(path);
  if (!file) return std::move(file).take_error();
  auto moov = read_moov(path);
  if (!moov) return std::move(moov).take_error();

  GpmdTrackWalk result;
  std::optional<TrackSamples> track;
  double length = 0;
  BoxWalker walker{ByteView(moov->moov)};
  // The loop goes on after a match, so a later gpmd track replaces an earlier one along with its
  // table and length.
  while (auto box = walker.next()) {
    if (box->type != FourCC("trak")) continue;
    auto media = track_media_box(box->payload);
    if (!media || media->sample_entry_type != FourCC("gpmd")) continue;
    // The last telemetry track is the one read; an unreadable table reads as no samples.
    result.has_track = true;
    track = track_samples(box->payload, moov->file_size);
    if (track) length = gpmf_track_length(box->payload, *track);
  }
  // When the last gpmd track's table did not read, the result still has has_track set but no
  // samples. read_gpmf_orientation then returns nothing for it.
  if (!track) return result;

  // What a real track holds: samples that together take no more bytes than the file (checked
  // before any is read), and no more samples a stream than its length at the highest rate.
  const auto& samples = track->samples;
  std::uint64_t sample_bytes = 0;
  for (const TrackSample& sample : samples) {
    // Samples over the cap are left out of the sum because they are never read below.
    if (sample.size <= kMaxGpmfSampleBytes) sample_bytes += sample.size;
  }
  // Checked against the file size before anything is read. Tables that point many samples at the
  // same bytes trip this, and the read loop then never starts.
  result.over_budget = sample_bytes > moov->file_size;
  walk.sample_limit = orientation_sample_limit(length);
  // A timescale of 0 would divide by zero, so ticks are then taken as seconds.
  const double scale = track->timescale == 0 ? 1.0 : static_cast<double>(track->timescale);
  Bytes buffer;
  for (std::size_t i = 0; i < samples.size() && !result.over_budget; ++i) {
    const TrackSample& sample = samples[i];
    std::uint64_t ticks = 0;
    // A sample lasts until the next one starts. The last sample reuses the gap before it, a lone
    // sample gets 0, and out-of-order times give 0 rather than wrapping. Times 0, 1001, 2002 at
    // timescale 1000 give 1.001 s each.
    if (i + 1 < samples.size()) {
      ticks = samples[i + 1].time >= sample.time ? samples[i + 1].time - sample.time : 0;
    } else if (i > 0) {
      ticks = sample.time >= samples[i - 1].time ? sample.time - samples[i - 1].time : 0;
    }
    const double start = static_cast<double>(sample.time) / scale;
    const double duration = static_cast<double>(ticks) / scale;
    // The count and end time include samples skipped below, so end_time follows the table rather
    // than what was read.
    ++result.sample_count;
    result.end_time = std::max(result.end_time, start + duration);

    if (sample.size > kMaxGpmfSampleBytes) continue;
    buffer.resize(sample.size);
    auto read = file->read_at(sample.offset, buffer.data(), buffer.size());
    // A failed or short read skips the sample without an error.
    if (!read || *read != buffer.size()) continue;
    // Reset for every sample, so a SCAL in one sample never scales data in the next.
    walk.scale = 1;
    walk.sample_start = start;
    walk.sample_duration = duration;
    gpmf_walk_orientation(ByteView(buffer), walk);
    // A stream that overran its limit ends the loop after this sample.
    result.over_budget = walk.over_limit;
  }
  if (result.over_budget) {
    base::log("360", "{}: the telemetry holds more than a {:.1f} s track and its file can; the horizon is not levelled",
              path.string(), length);
  }
  return result;
}

base::Result<std::optional<OrientationStreams>> read_gpmf_orientation(const std::filesystem::path& path) {
  GpmfOrientationWalk walk;
  auto track = read_gpmd_samples(path, walk);
  if (!track) return std::move(track).take_error();
  // Over budget yields nothing rather than partial streams.
  if (!track->has_track || track->over_budget) return std::optional<OrientationStreams>{};

  OrientationStreams streams;
  if (walk.grav_seen && walk.gravity.empty()) streams.empty_streams.push_back("GRAV");
  if (walk.cori_seen && walk.cori.empty()) streams.empty_streams.push_back("CORI");
  if (walk.iori_seen && walk.iori.empty()) streams.empty_streams.push_back("IORI");
  // IORI data alone does not produce streams. A stream that appeared but came out empty does, so
  // that the caller can report it.
  if (walk.gravity.empty() && walk.cori.empty() && streams.empty_streams.empty()) {
    return std::optional<OrientationStreams>{};
  }
  sort_by_time(walk.gravity);
  sort_by_time(walk.cori);
  sort_by_time(walk.iori);
  // The rate comes from the larger of the gravity and CORI counts over the end time: 1200 samples
  // over 60 s gives 20 a second. An end time of 0 gives 0.
  const double count = static_cast<double>(std::max(walk.gravity.size(), walk.cori.size()));
  streams.sample_rate = track->end_time > 0 ? count / track->end_time : 0;
  streams.gravity = std::move(walk.gravity);
  streams.cori = std::move(walk.cori);
  streams.iori = std::move(walk.iori);
  streams.device_name = std::move(walk.device_name);
  streams.stride = 1;
  streams.source = GravitySource::GoproGpmf;
  streams.from_accelerometer = false;
  return std::optional<OrientationStreams>{std::move(streams)};
}

}  // namespace datasource
