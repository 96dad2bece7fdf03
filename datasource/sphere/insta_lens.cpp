/*
 * Reads one lens's list according to the record's values per lens and fills in a Mei or
 * equidistant law with the lens orientation. It then derives the affine that maps
 * calibration-frame pixels onto the coded frame and checks where the principal point lands.
 */
#include "datasource/sphere/insta_lens.h"

#include <algorithm>

#include "datasource/sphere/half_angle.h"

namespace datasource {

std::optional<FisheyeLens> check_calibration_record(const InstaLensRecord& record, std::size_t lens_index,
                                                    CodedFrame frame) {
  if (lens_index >= record.per_lens.size()) return std::nullopt;
  const std::size_t f = record.values_per_lens;
  // Records of 27 values per lens are not read here, even though the trailer reader can produce
  // them.
  if (f != 19 && f != 16 && f != 6) return std::nullopt;
  // The trailer reader gives every list f values; a record built otherwise is refused, not read.
  if (record.per_lens[0].size() < f || record.per_lens[lens_index].size() < f) return std::nullopt;

  double calibration_width = 0, calibration_height = 0;
  // For 19 and 16 values, the calibration frame size is the third- and second-last values of the
  // first lens; six-value records carry it in their first two extra numbers.
  if (f >= 16) {
    calibration_width = record.per_lens[0][f - 3];
    calibration_height = record.per_lens[0][f - 2];
  } else {
    if (record.extra.size() < 2) return std::nullopt;
    calibration_width = record.extra[0];
    calibration_height = record.extra[1];
  }

  const std::vector<double>& v = record.per_lens[lens_index];
  FisheyeLens lens;
  double cx = 0, cy = 0;
  switch (f) {
    case 19:
      lens.projection = MeiLaw{.xi = v[0], .k1 = v[11], .k2 = v[12], .k3 = v[13], .fx = v[1], .fy = v[2],
                               .cx = v[3], .cy = v[4], .p1 = v[14], .p2 = v[15]};
      lens.record_kind = LensRecordKind::Mei19;
      lens.orientation = {v[5], v[6], true};
      cx = v[3], cy = v[4];
      break;
    case 16:
      lens.projection = MeiLaw{.xi = v[9], .k1 = v[10], .k2 = v[11], .k3 = v[12], .fx = v[0], .fy = v[0],
                               .cx = v[1], .cy = v[2]};
      lens.record_kind = LensRecordKind::Mei16;
      lens.orientation = {v[3], v[4], true};
      cx = v[1], cy = v[2];
      break;
    default: {
      const double half_angle = assumed_half_angle();
      lens.projection = EquidistantLaw{.radius = v[0], .half_angle = half_angle, .cx = v[1], .cy = v[2]};
      lens.record_kind = LensRecordKind::Simple;
      lens.orientation = {v[3], v[4], true};
      lens.coverage = {half_angle, CoverageSource::Assumed};
      cx = v[1], cy = v[2];
      break;
    }
  }

  // Example: a 6080×3040 calibration with two lenses gives lens_width 3040. A 1920×960 coded frame
  // gives scale 960/3040, and each lens spans 960 pixels. So tx is (1920 - 960)/2 = 480 for lens 0
  // and 480 - 960 = -480 for lens 1, which centres either lens.
  const double lens_width = calibration_width / std::max<double>(record.lens_type, 1);
  const double scale = frame.height / calibration_height;
  const double tx = (frame.width - scale * lens_width) / 2 - static_cast<double>(lens_index) * lens_width * scale;
  lens.affine = LensAffine{scale, 0, tx, 0, scale, 0};
  // lands is true when the principal point maps within 2 % of the smaller frame side of the frame
  // centre.
  lens.lands = principal_point_lands(lens.affine, cx, cy, frame);
  return lens;
}

}  // namespace datasource
