/*
 * Builds and queries the per-video gravity record. `from_file` reads GoPro telemetry and falls
 * back to the Insta360 trailer. `from_streams` turns the streams into a shared immutable Leveller
 * only when gravity samples exist, taking body axes and provenance from the camera model
 * recognised by device name. `gravity_at` picks the nearest sample and maps it into body axes.
 * `rms_spread_deg` and `describe` summarise the raw samples for logging.
 */
#include "datasource/geometry/leveller.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "datasource/document/addresses.h"
#include "datasource/geometry/gpmf_orientation.h"
#include "datasource/geometry/insta360_imu.h"
#include "datasource/geometry/level_rotation.h"

namespace datasource {

namespace {

bool no_series(const OrientationStreams& s) { return s.gravity.empty() && s.cori.empty() && s.iori.empty(); }

}  // namespace

Leveller::Leveller(OrientationStreams streams, CameraModel model, LevellingDefaults defaults)
    : streams_(std::move(streams)), model_(model), defaults_(defaults) {}

// When the GoPro reader gives no result at all, nothing is returned and the trailer is not tried.
// A result without streams, or whose streams hold no gravity, CORI or IORI series, leads to the
// Insta360 reader.
std::shared_ptr<const Leveller> Leveller::from_file(const std::filesystem::path& path) {
  auto gopro = read_gpmf_orientation(path);
  if (!gopro) return nullptr;
  std::optional<OrientationStreams> streams = std::move(*gopro);
  if (!streams || no_series(*streams)) {
    auto insta = read_insta360_orientation(path);
    if (!insta) return nullptr;
    streams = std::move(*insta);
  }
  if (!streams) return nullptr;
  return from_streams(std::move(*streams));
}

std::shared_ptr<const Leveller> Leveller::from_streams(OrientationStreams streams) {
  // Streams carrying only quaternions end here with nothing, as do empty ones.
  if (streams.gravity.empty()) return nullptr;
  const CameraModel model = recognise_camera_model(streams.device_name);
  const LevellingDefaults defaults = levelling_defaults_for(model);
  return std::make_shared<const Leveller>(std::move(streams), model, defaults);
}

std::optional<Vec3> Leveller::gravity_at(double time) const {
  const auto& samples = streams_.gravity;
  if (samples.empty()) return std::nullopt;
  // `upper_bound` finds the first sample strictly later than `time`, so b − 1 is the last sample
  // at or before it.
  const auto after = std::upper_bound(samples.begin(), samples.end(), time,
                                      [](double t, const GravitySample& s) { return t < s.time; });
  const std::size_t b = static_cast<std::size_t>(after - samples.begin());
  std::size_t pick = 0;
  if (b == 0) {
    pick = 0;
  } else if (b == samples.size()) {
    pick = samples.size() - 1;
  } else {
    // Equal distances pick the earlier sample. With samples at 1.0 s and 2.0 s, time 1.5 s picks
    // 1.0 s and time 1.6 s picks 2.0 s.
    pick = std::abs(time - samples[b].time) >= std::abs(time - samples[b - 1].time) ? b - 1 : b;
  }
  return normalised(defaults_.axes.apply(samples[pick].vector));
}

std::optional<double> Leveller::rms_spread_deg() const {
  const auto& samples = streams_.gravity;
  if (samples.empty()) return std::nullopt;
  Vec3 sum;
  for (const auto& s : samples) sum = {sum.x + s.vector.x, sum.y + s.vector.y, sum.z + s.vector.z};
  // The raw sample directions are summed; their length is near zero only when they cancel, such as
  // two opposite samples.
  const double n = length(sum);
  if (!std::isfinite(n) || n <= 1e-9) return std::nullopt;
  const Vec3f m{static_cast<float>(sum.x / n), static_cast<float>(sum.y / n), static_cast<float>(sum.z / n)};
  double squares = 0;
  for (const auto& s : samples) {
    // The dot product runs on the raw sensor-axis vectors in single precision. The clamp keeps
    // rounding above 1 from making `acos` NaN.
    const float d = s.vector.x * m.x + s.vector.y * m.y + s.vector.z * m.z;
    const double angle = std::acos(std::clamp(static_cast<double>(d), -1.0, 1.0)) * 180.0 / std::numbers::pi;
    squares += angle * angle;
  }
  // Example: two samples 90° apart have their mean on the bisector, so each is 45° off and the
  // result is 45.
  return std::sqrt(squares / static_cast<double>(samples.size()));
}

std::string Leveller::describe() const {
  const auto spread = rms_spread_deg();
  // An unnamed device shows as "-", and a spread that cannot be computed shows as "NaN".
  return fmt::format("gravity {} samples ({}), model {} via device {}, body axes {} [{}], rms spread {} deg",
                     streams_.gravity.size(), gravity_source_name(streams_.source), camera_model_key(model_),
                     quoted_text(streams_.device_name.value_or("-")), defaults_.axes.to_spec(),
                     level_provenance_label(defaults_.provenance),
                     spread ? fmt::format("{:.1f}", *spread) : std::string("NaN"));
}

}  // namespace datasource
