/*
 * Validates a DJI lens record and turns it into a fisheye lens model. The record's scalars are
 * indexed by the field numbers below, and from_record builds nothing unless check_lens_record
 * passes. The lens gets a Kannala-Brandt law with five radial terms, a coverage angle averaged
 * over the occlusion-outline points, and an affine map. That map scales the calibration frame to
 * the coded frame's height and centres it horizontally.
 */
#include "datasource/sphere/dji_lens.h"

namespace datasource {
namespace {

// Field numbers of a DJI lens record.
enum Field : std::size_t {
  kFx = 1, kFy = 2, kCx = 3, kCy = 4, kK1 = 5, kK2 = 6, kK3 = 7, kK4 = 8,
  kCalibrationWidth = 10, kCalibrationHeight = 11, kK5 = 15, kK6 = 16, kK9 = 19,
};
constexpr double kKannalaBrandtModel = 8;
// How far off the axis the search for an occlusion-outline point goes.
constexpr double kOutlineSearchDegrees = 179;

}  // namespace

base::Status check_lens_record(const DjiLensRecord& record) {
  const auto& f = record.scalars;
  // Written as !(x > 0) so that a NaN focal length or frame size is refused too.
  if (!(f[kFx] > 0) || !(f[kFy] > 0)) return base::make_error("no focal length");
  if (!(f[kCalibrationWidth] > 0) || !(f[kCalibrationHeight] > 0)) {
    return base::make_error("no calibration reference frame");
  }
  if (!record.lens_model) return base::make_error("no lens model");
  if (*record.lens_model != kKannalaBrandtModel) return base::make_error("lens model is not Kannala-Brandt");
  if (record.xi && *record.xi != 0) return base::make_error("a Mei record, not Kannala-Brandt");
  // The loop covers fields 16 through 19, including 17 and 18, which have no names here; any
  // nonzero value is refused.
  for (std::size_t n = kK6; n <= kK9; ++n) {
    if (f[n] != 0) return base::make_error("radial polynomial longer than five terms");
  }
  return {};
}

std::optional<FisheyeLens> FisheyeLens::from_record(const DjiMetadata& metadata, std::size_t index,
                                                    CodedFrame frame) {
  // An index past the last lens record yields nothing rather than failing.
  if (index >= metadata.lenses.size()) return std::nullopt;
  const DjiLensRecord& record = metadata.lenses[index];
  if (!check_lens_record(record)) return std::nullopt;
  const auto& f = record.scalars;

  FisheyeLens lens;
  lens.projection = KannalaBrandtLaw{f[kK1], f[kK2], f[kK3], f[kK4], f[kK5], f[kFx], f[kFy], f[kCx], f[kCy]};
  lens.record_kind = LensRecordKind::KannalaBrandt5;

  if (!record.occlusion_outline.empty()) {
    double sum = 0;
    for (const auto& [x, y] : record.occlusion_outline) {
      const auto angle = lens::coverage_from_outline(lens.projection, {x, y}, kOutlineSearchDegrees);
      // A single outline point with no coverage angle discards the whole lens.
      if (!angle) return std::nullopt;
      sum += *angle;
    }
    // Coverage is the plain mean of the per-point angles.
    lens.coverage = {sum / static_cast<double>(record.occlusion_outline.size()), CoverageSource::OcclusionOutline};
  }

  // For a 4000×3000 calibration and a 3840×2160 frame, scale is 0.72, the scaled width is 2880 and
  // tx = (3840 − 2880) / 2 = 480.
  const double scale = frame.height / f[kCalibrationHeight];
  const double tx = (frame.width - f[kCalibrationWidth] * scale) / 2;
  lens.affine = LensAffine{scale, 0, tx, 0, scale, 0};
  lens.lands = principal_point_lands(lens.affine, f[kCx], f[kCy], frame);
  return lens;
}

}  // namespace datasource
