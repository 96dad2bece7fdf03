#pragma once
// Fisheye lens models: how a view direction in a lens's own frame lands on a pixel of the coded
// video frame, how far off its axis a lens reaches, and the rows of 32-bit floats the compositor
// shader reads for one lens (8 rows) or a two-lens rig (16 rows).
//
// The shader evaluates the same model on the GPU, so the packed rows are the whole contract
// between the two and must agree slot for slot. All lens arithmetic runs in 64-bit floats; only
// the packed rows are 32-bit. Everything here is pure computation.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace datasource {

struct DjiMetadata;

// Unified omnidirectional model with Brown radial and tangential distortion.
struct MeiLaw {
  double xi = 0, k1 = 0, k2 = 0, k3 = 0, fx = 0, fy = 0, cx = 0, cy = 0, p1 = 0, p2 = 0;
  bool operator==(const MeiLaw&) const = default;
};

struct KannalaBrandtLaw {
  double k1 = 0, k2 = 0, k3 = 0, k4 = 0, k5 = 0, fx = 0, fy = 0, cx = 0, cy = 0;
  bool operator==(const KannalaBrandtLaw&) const = default;
};

// Radius in pixels at the half-angle (degrees), linear in the angle off the axis.
struct EquidistantLaw {
  double radius = 0, half_angle = 0, cx = 0, cy = 0;
  bool operator==(const EquidistantLaw&) const = default;
};

// The radial law of a lens; pixels are calibration-frame pixels.
using LensProjection = std::variant<MeiLaw, KannalaBrandtLaw, EquidistantLaw>;

enum class CoverageSource : std::uint8_t {
  OcclusionOutline,  // mean angle at which the law reaches the outline the record states
  Hemisphere,        // 90 degrees, when nothing better is known
  Assumed,           // the assumed half-angle of a record without a measured law
};

struct Coverage {
  double angle = 90;  // degrees off the optical axis
  CoverageSource source = CoverageSource::Hemisphere;
  bool operator==(const Coverage&) const = default;
};

// The shape of the record a lens came from.
enum class LensRecordKind : std::uint8_t { Mei19, Mei16, KannalaBrandt5, Simple, GarminCalp, Error };
std::string_view debug_name(LensRecordKind kind);

struct LensOrientation {
  double yaw = 0;    // degrees
  double pitch = 0;  // degrees
  bool stated = false;  // false: the record states no orientation and the default axis applies
  bool operator==(const LensOrientation&) const = default;
};

// Calibration-frame pixel (x, y) to coded-frame pixel (a·x + b·y + tx, c·x + d·y + ty).
struct LensAffine {
  double a = 1, b = 0, tx = 0, c = 0, d = 1, ty = 0;
  bool operator==(const LensAffine&) const = default;
};

// Size of the decoded video frame a lens is drawn from.
struct CodedFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const CodedFrame&) const = default;
};

namespace lens {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;  // rows

struct Pixel {
  double x = 0, y = 0;
  bool operator==(const Pixel&) const = default;
};

// A packed row: four 32-bit floats.
using Row = std::array<float, 4>;

// The shader's number for each law: 0 Mei, 1 equidistant, 2 Kannala-Brandt.
int selector(const LensProjection& projection);

// θd = θ·(1 + t·(k1 + t·(k2 + t·(k3 + t·(k4 + t·k5))))) with t = θ².
double kannala_brandt_theta_d(const KannalaBrandtLaw& law, double theta);

// The calibration pixel a unit direction in the lens frame (+z along the optical axis, y down the
// image) images to; none where the law has no pixel (behind the Mei mirror point).
std::optional<Pixel> project(const LensProjection& projection, const Vec3& direction);

// The unit direction that images to a calibration pixel; none where the law cannot be inverted
// there (outside the range the law maps to, or where its curve has turned over).
std::optional<Vec3> unproject(const LensProjection& projection, const Pixel& pixel);

// The angle in degrees at which the law reaches `outline` (calibration pixels), searching out to
// `max_angle` degrees in steps of 0.1 degree and refining by bisection; none when the curve has
// no pixel or turns over before it gets there.
std::optional<double> coverage_from_outline(const LensProjection& projection, const Pixel& outline, double max_angle);

// World-to-lens rotation. World: +z forward, +y up, +x right; lens: +z along the optical axis,
// y down the image. Row 2 is the optical axis in world coordinates.
Mat3 lens_rotation(const LensOrientation& orientation);

}  // namespace lens

struct FisheyeLens {
  LensProjection projection;
  LensOrientation orientation;
  Coverage coverage;
  LensAffine affine;
  bool lands = false;  // the principal point maps to within 2 % of the frame centre
  LensRecordKind record_kind = LensRecordKind::Error;

  using Rows = std::array<lens::Row, 8>;

  // The Kannala-Brandt lens of DJI lens record `index` drawn on `frame`; none when there is no
  // such record, it fails `check_lens_record`, or its law misses a point of its occlusion outline.
  static std::optional<FisheyeLens> from_record(const DjiMetadata& metadata, std::size_t index, CodedFrame frame);

  // The lens's own rotation, with its coverage cone.
  Rows pack() const;
  // With `rotation` in place of the lens's own; the cone value is -1 when `with_cone` is false.
  Rows pack_block(const lens::Mat3& rotation, bool with_cone) const;

  bool operator==(const FisheyeLens&) const = default;
};

// Two lenses of one rig: every view direction is served by the lens whose axis is nearest, with a
// hard seam. The second lens's frame is turned 180 degrees about the vertical axis.
struct LensPair {
  FisheyeLens first;   // lens of the first video track, or of this file
  FisheyeLens second;  // lens of the second video track, or of the partner file

  using Rows = std::array<lens::Row, 16>;
  Rows pack() const;
};

// Whether the coded-frame point of the principal point (cx, cy) lies within 2 % of the smaller
// frame dimension of the frame centre, on both axes.
bool principal_point_lands(const LensAffine& affine, double cx, double cy, CodedFrame frame);

}  // namespace datasource
