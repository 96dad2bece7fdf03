#pragma once
// The gravity of one video with the camera model and body axes it is read in: gives the
// direction of gravity in body axes at any media time. Immutable once built and shared between
// the span plan, the decoding pipeline and the export.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "datasource/geometry/camera_model.h"
#include "datasource/geometry/orientation_streams.h"

namespace datasource {

class Leveller {
 public:
  // From the file's GoPro telemetry, else from its Insta360 trailer; nothing (never an error)
  // when neither gives gravity, so the video keeps the camera's horizon.
  static std::shared_ptr<const Leveller> from_file(const std::filesystem::path& path);
  // From streams already read; nothing without gravity samples. The model is recognised from
  // the device name and its levelling defaults are taken.
  static std::shared_ptr<const Leveller> from_streams(OrientationStreams streams);
  // With the defaults given, for callers that have chosen them already.
  Leveller(OrientationStreams streams, CameraModel model, LevellingDefaults defaults);

  // Gravity in body axes, unit length, from the sample nearest `time` (the earlier one on a
  // tie; the first or last sample outside their range); nothing without samples.
  std::optional<Vec3> gravity_at(double time) const;

  // The root mean square of the angles between the raw samples and their mean direction, in
  // degrees; nothing when the samples cancel out.
  std::optional<double> rms_spread_deg() const;

  // "gravity {n} samples ({source}), model {key} via device {name}, body axes {axes}
  // [{provenance}], rms spread {deg} deg".
  std::string describe() const;

  const OrientationStreams& streams() const { return streams_; }
  const std::optional<std::string>& device_name() const { return streams_.device_name; }
  GravitySource source() const { return streams_.source; }
  CameraModel camera_model() const { return model_; }
  const BodyAxes& body_axes() const { return defaults_.axes; }
  LevelProvenance provenance() const { return defaults_.provenance; }

 private:
  OrientationStreams streams_;
  CameraModel model_;
  LevellingDefaults defaults_;
};

}  // namespace datasource
