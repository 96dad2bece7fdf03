// Any bytes, read as orientation data: as a GPMF telemetry sample, as Insta360 IMU records and
// trailer ends, as whole files of both kinds made around them, and as a whole video file. The
// readers never crash, never read outside their input, and every gravity sample they give is a
// finite unit vector at a finite time.

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "datasource/geometry/gpmf_orientation.h"
#include "datasource/geometry/insta360_imu.h"
#include "datasource/geometry/leveller.h"
#include "datasource/tests/support/orientation_builder.h"

namespace {

using namespace datasource;
using namespace datasource::testing;

void check_gravity(const std::vector<GravitySample>& samples) {
  for (const auto& s : samples) {
    if (!std::isfinite(s.time)) std::abort();
    const double n = std::sqrt(double{s.vector.x} * s.vector.x + double{s.vector.y} * s.vector.y +
                               double{s.vector.z} * s.vector.z);
    if (!(std::abs(n - 1) < 1e-5)) std::abort();
  }
}

void check_streams(const base::Result<std::optional<OrientationStreams>>& streams) {
  if (!streams || !*streams) return;
  check_gravity((*streams)->gravity);
  for (std::size_t i = 1; i < (*streams)->gravity.size(); ++i) {
    if ((*streams)->gravity[i].time < (*streams)->gravity[i - 1].time) std::abort();
  }
  if (auto leveller = Leveller::from_streams(**streams)) {
    (void)leveller->describe();
    (void)leveller->gravity_at(0.5);
  }
}

// One scratch file for the file readers, rewritten for every input. It is unlinked as soon as it
// is made and reached through its descriptor, so no run leaves it behind.
struct Scratch {
  int fd = -1;
  std::string path;
};

const Scratch& scratch() {
  static const Scratch s = [] {
    std::string pattern = "/tmp/tavio-orientation-fuzz-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) std::abort();
    unlink(pattern.c_str());
    return Scratch{fd, "/proc/self/fd/" + std::to_string(fd)};
  }();
  return s;
}

const std::string& scratch_path() { return scratch().path; }

void write_scratch(const Bytes& bytes) {
  const int fd = scratch().fd;
  if (ftruncate(fd, 0) != 0) std::abort();
  if (!bytes.empty() && pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ByteView input(data, size);
  const Bytes bytes(input.begin(), input.end());

  GpmfOrientationWalk walk;
  walk.sample_duration = 1;
  gpmf_walk_orientation(input, walk);
  check_gravity(walk.gravity);

  for (const InstaImuForm& form : {kInstaImuCompact, kInstaImuWide}) {
    (void)is_plausible_imu_record(input, size, form);
    (void)parse_insta360_imu_record(input, form);
  }

  // The bytes as the only telemetry sample of a GoPro movie, after the same bytes as a stream
  // of gravity structures.
  const Bytes as_grav = gpmf_nest("STRM", gpmf_raw("GRAV", 's', 6, static_cast<std::uint16_t>(size / 6), bytes));
  write_scratch(gopro_movie({concat(as_grav, bytes)}, 1000, 1000));
  check_streams(read_gpmf_orientation(scratch_path()));

  // The bytes as the body of an Insta360 trailer, with a footer pointing at all of them.
  write_scratch(insta_trailer(imu_block(bytes)));
  check_streams(read_insta360_orientation(scratch_path()));

  // The bytes as a whole video file, its sample tables as they come: the levelling reader stays
  // within what the file holds however often its tables point at the same bytes.
  write_scratch(bytes);
  check_streams(read_gpmf_orientation(scratch_path()));
  return 0;
}
