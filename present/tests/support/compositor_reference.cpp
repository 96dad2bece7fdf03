/*
 * Recomputes on the CPU, in double precision, what the compositor draws for a pane, so tests can
 * check the GPU's picture pixel by pixel. Planes are first normalised with plane_of, then
 * reference_composite maps each pixel centre through the pane's projection (flat, equirectangular,
 * cube tiles or one or two fisheye lenses) to a Lookup. It then samples the chosen track with
 * GL-style bilinear filtering and turns Y'CbCr into RGB with reference_colour. Each pixel keeps
 * its sample point and region, so colour_range can re-sample nearby points and compare_bgra can
 * tell seam misses from other misses.
 */
#include "present/tests/support/compositor_reference.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace present::testing {
namespace {

using Vec2 = std::array<double, 2>;
using Vec3 = std::array<double, 3>;

constexpr double kPi = 3.14159265358979323846;

double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 row3(const Vec4f& r) { return {r[0], r[1], r[2]}; }

// Plane of `channels` samples per pixel, `bytes` each (1 or 2, host order), as GL normalises them.
RefPlane plane_of(const std::uint8_t* data, std::size_t row_bytes, std::uint32_t width, std::uint32_t height,
                  std::uint32_t channels, int bytes) {
  // fixed_point_filter is set only for 8-bit samples, matching the rasteriser rule described on
  // RefPlane.
  RefPlane plane{width, height, channels, {}, bytes == 1};
  plane.values.resize(std::size_t{width} * height * channels);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = data + y * row_bytes;
    // Samples are read across width * channels per row, so the CbCr plane's interleaved pairs stay
    // in order; row_bytes may exceed the samples' bytes and the rest is skipped.
    for (std::uint32_t i = 0; i < width * channels; ++i) {
      double v;
      if (bytes == 2) {
        std::uint16_t sample;
        std::memcpy(&sample, row + i * 2, 2);
        v = sample / 65535.0;
      } else {
        v = row[i] / 255.0;
      }
      plane.values[std::size_t{y} * width * channels + i] = v;
    }
  }
  return plane;
}

// GL's bilinear filter with clamp-to-edge addressing.
std::array<double, 2> sample(const RefPlane& plane, Vec2 s) {
  // Subtracting 0.5 puts texel centres at half-integers: with width 4, s = 0.5 gives x = 1.5, x0 =
  // 1, fx = 0.5, an even blend of texels 1 and 2.
  const double x = s[0] * plane.width - 0.5;
  const double y = s[1] * plane.height - 0.5;
  const double x0 = std::floor(x);
  const double y0 = std::floor(y);
  double fx = x - x0;
  double fy = y - y0;
  if (plane.fixed_point_filter) {
    // Weights are rounded to 1/256 steps, so fx = 0.3 becomes 77/256.
    fx = std::round(fx * 256) / 256;
    fy = std::round(fy * 256) / 256;
  }
  auto texel = [&](double tx, double ty, std::uint32_t c) {
    // Clamping the index rather than the coordinate gives clamp-to-edge: x0 = -1 reads texel 0
    // with both weights.
    const auto ix = static_cast<std::uint32_t>(std::clamp(tx, 0.0, double(plane.width - 1)));
    const auto iy = static_cast<std::uint32_t>(std::clamp(ty, 0.0, double(plane.height - 1)));
    return plane.values[(std::size_t{iy} * plane.width + ix) * plane.channels + c];
  };
  // In codes of 1/255 when the filter works in fixed point.
  const auto held = [&](double v) { return plane.fixed_point_filter ? std::round(v * 255) / 255 : v; };
  std::array<double, 2> out{};
  // At most two channels are filtered: luma fills out[0], and CbCr fills both entries.
  for (std::uint32_t c = 0; c < plane.channels && c < 2; ++c) {
    const double top = held(texel(x0, y0, c) * (1 - fx) + texel(x0 + 1, y0, c) * fx);
    const double bottom = held(texel(x0, y0 + 1, c) * (1 - fx) + texel(x0 + 1, y0 + 1, c) * fx);
    out[c] = held(top * (1 - fy) + bottom * fy);
  }
  return out;
}

// s is the normalised point to sample, hit false means the pixel is black, second picks the second
// track, and region labels the face, lens or side the lookup fell in (-1 for a miss), for seam
// detection.
struct Lookup {
  Vec2 s{};
  bool hit = true;
  bool second = false;
  int region = 0;
};

// Maps a displayed point back to the texture for a rotation in degrees; for example, turn 90 takes
// (0.2, 0.3) to (0.3, 0.8). Any other value leaves the point as it is.
Vec2 unrotate(Vec2 uv, std::uint32_t turn) {
  if (turn == 90) return {uv[1], 1 - uv[0]};
  if (turn == 180) return {1 - uv[0], 1 - uv[1]};
  if (turn == 270) return {1 - uv[1], uv[0]};
  return uv;
}

Vec3 view_ray(const PaneUniform& pane, Vec2 uv) {
  // The height is floored at 1 so that a zero-height pane yields a finite aspect.
  const double aspect = double(pane.pane_px[0]) / std::max(double(pane.pane_px[1]), 1.0);
  const double nx = 2 * uv[0] - 1;
  // ny points up, so the top row of the pane gives +1.
  const double ny = 1 - 2 * uv[1];
  // view[2] is a vertical angle: half its tangent scales ny, and the aspect widens it
  // horizontally.
  const double t = std::tan(double(pane.view[2]) / 2);
  Vec3 d{nx * t * aspect, ny * t, -1};
  const double len = std::sqrt(dot(d, d));
  for (double& c : d) c /= len;
  const double p = pane.view[1];
  // The pitch view[1] turns the ray about the x axis, then the yaw view[0] turns it about the y
  // axis; swapping these two steps changes the result.
  d = {d[0], d[1] * std::cos(p) - d[2] * std::sin(p), d[1] * std::sin(p) + d[2] * std::cos(p)};
  const double y = pane.view[0];
  d = {d[0] * std::cos(y) + d[2] * std::sin(y), d[1], -d[0] * std::sin(y) + d[2] * std::cos(y)};
  if (pane.levelled != 0) {
    // When levelled, the rows of level act as a 3×3 matrix applied last.
    d = {dot(row3(pane.level[0]), d), dot(row3(pane.level[1]), d), dot(row3(pane.level[2]), d)};
  }
  return d;
}

Lookup equirect(const Vec3& d) {
  // Looking straight ahead (-z) gives u = 0.5, and the floor on the next line wraps the result
  // into 0..1.
  const double turns = std::atan2(d[0], -d[2]) / (2 * kPi) + 0.5;
  const double u = turns - std::floor(turns);
  // Both clamps keep acos inside its domain and v inside 0..1 against rounding; straight up gives
  // v = 0.
  const double v = std::clamp(std::acos(std::clamp(d[1], -1.0, 1.0)) / kPi, 0.0, 1.0);
  // Behind the viewer u wraps from 1 to 0 where x changes sign.
  const int side = d[2] <= 0 ? 0 : (d[0] >= 0 ? 1 : 2);
  return {{u, v}, true, false, side};
}

struct Face {
  Vec3 normal, right, down;
  int tile, turns;
};

constexpr Face kFaces[6] = {
    {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}, 0, 3},  {{-1, 0, 0}, {0, 0, 1}, {0, -1, 0}, 2, 1},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 4, 1},    {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}, 1, 2},
    {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}, 3, 1},   {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}, 5, 3},
};

// Because the comparison is a strict greater-than, ties between faces keep the lower index.
Lookup eac(const Vec3& d, const RefPlane& y) {
  const Vec3 w{d[0], d[1], -d[2]};
  int face = 0;
  double t = dot(w, kFaces[0].normal);
  for (int i = 1; i < 6; ++i) {
    const double ti = dot(w, kFaces[i].normal);
    if (ti > t) {
      face = i;
      t = ti;
    }
  }
  const Face& f = kFaces[face];
  // atan of the in-face ratio, scaled by 4/π, maps the face's -1..1 square equi-angularly back to
  // -1..1.
  const double p = std::atan(dot(w, f.right) / t) * 4 / kPi;
  const double q = std::atan(dot(w, f.down) / t) * 4 / kPi;
  Vec2 turned{p, q};
  // turns rotates the face coordinates in quarter steps before placement.
  if (f.turns == 1) turned = {-q, p};
  if (f.turns == 2) turned = {-p, -q};
  if (f.turns == 3) turned = {q, -p};
  const double width = y.width;
  const double side = y.height;
  // Each track holds one row of three square tiles of side equal to the plane height, with four
  // equal gaps. For example, side 100 and width 308 give margin 2, and tile 1's centre lands at x
  // = 2 + 102 + 50 = 154.
  const double margin = (width - 3 * side) / 4;
  const double x = margin + (f.tile % 3) * (side + margin) + (turned[0] + 1) / 2 * side;
  const double yy = (turned[1] + 1) / 2 * side;
  // Tiles 3 to 5 are read from the second track, at the same tile positions as 0 to 2.
  return {{x / width, yy / side}, true, f.tile >= 3, face};
}

// b is the lens's first row in pane.lens: rows b..b+2 hold intrinsics, distortion, field limit and
// model, b+3..b+4 an affine map to plane pixels, and b+5..b+7 the lens rotation.
Lookup fisheye(const PaneUniform& pane, const Vec3& d, int b, const RefPlane& plane, int lens_region) {
  const Lookup miss{{0, 0}, false, false, -1};
  const auto& L = pane.lens;
  const Vec3 w{d[0], d[1], -d[2]};
  const Vec3 v{dot(row3(L[b + 5]), w), dot(row3(L[b + 6]), w), dot(row3(L[b + 7]), w)};
  // Directions whose lens-frame z falls below the stored limit lie outside the lens's field and
  // become misses.
  if (v[2] < L[b + 2][2]) return miss;
  const double fx = L[b][1], fy = L[b][2], cx = L[b][3], cy = L[b + 1][0];
  const double k1 = L[b + 1][1], k2 = L[b + 1][2], k3 = L[b + 1][3];
  // The model number is stored as a float and rounded to the nearest integer.
  const int family = static_cast<int>(std::lround(L[b + 2][3]));
  Vec2 point;
  const double s = std::hypot(v[0], v[1]);
  const double theta = std::acos(std::clamp(v[2], -1.0, 1.0));
  if (family == 1) {
    const double r = L[b][0] * theta * 180 / kPi;
    // Exactly on the axis the direction of the offset is undefined, so the principal point is
    // used.
    point = s < 1e-12 ? Vec2{cx, cy} : Vec2{cx + r * v[0] / s, cy + r * v[1] / s};
  } else if (family == 2) {
    const double k4 = L[b + 2][0], k5 = L[b + 2][1];
    const double t2 = theta * theta;
    // Odd polynomial in theta up to the eleventh power, evaluated in Horner form.
    const double td = theta * (1 + t2 * (k1 + t2 * (k2 + t2 * (k3 + t2 * (k4 + t2 * k5)))));
    point = s < 1e-12 ? Vec2{cx, cy} : Vec2{cx + fx * td * v[0] / s, cy + fy * td * v[1] / s};
  } else {
    const double xi = L[b][0], p1 = L[b + 2][0], p2 = L[b + 2][1];
    const double e = v[2] + xi;
    // Rays at or behind the projection centre offset by xi have no image, so they miss.
    if (e <= 0.000001) return miss;
    const double x = v[0] / e, y = v[1] / e;
    const double r2 = x * x + y * y;
    const double radial = 1 + k1 * r2 + k2 * r2 * r2 + k3 * r2 * r2 * r2;
    const double xd = x * radial + 2 * p1 * x * y + p2 * (r2 + 2 * x * x);
    const double yd = y * radial + p1 * (r2 + 2 * y * y) + 2 * p2 * x * y;
    point = {fx * xd + cx, fy * yd + cy};
  }
  const Vec4f& a = L[b + 3];
  const double px = a[0] * point[0] + a[1] * point[1] + L[b + 4][0];
  const double py = a[2] * point[0] + a[3] * point[1] + L[b + 4][1];
  // Points that fall outside the plane miss, instead of being clamped to the edge.
  if (px < 0 || py < 0 || px >= plane.width || py >= plane.height) return miss;
  return {{px / plane.width, py / plane.height}, true, false, lens_region};
}

double hlg_inverse(double e) {
  const double a = 0.17883277, b = 0.28466892, c = 0.55991073;
  // Both branches meet at e = 0.5, where each gives 1/12.
  return e <= 0.5 ? e * e / 3 : (std::exp((e - c) / a) + b) / 12;
}

double pq_eotf(double e) {
  const double m1 = 0.1593017578125, m2 = 78.84375, c1 = 0.8359375, c2 = 18.8515625, c3 = 18.6875;
  const double p = std::pow(std::max(e, 0.0), 1 / m2);
  return std::pow(std::max(std::max(p - c1, 0.0) / (c2 - c3 * p), 0.0), 1 / m1);
}

double bt709_oetf(double x) {
  x = std::max(x, 0.0);
  return x < 0.018 ? 4.5 * x : 1.099 * std::pow(x, 0.45) - 0.099;
}

Vec3 hdr_to_sdr(const Vec3& signal, std::uint32_t transfer_class) {
  Vec3 light;
  for (int i = 0; i < 3; ++i) {
    // PQ light is scaled so 203 of its 10000 units become 1.0; HLG light is used as the inverse
    // gives it.
    light[i] = transfer_class == 2 ? pq_eotf(signal[i]) * (10000.0 / 203.0) : hlg_inverse(signal[i]);
  }
  Vec3 c{dot({1.6605, -0.5876, -0.0728}, light), dot({-0.1246, 1.1329, -0.0083}, light),
         dot({-0.0182, -0.1006, 1.1187}, light)};
  for (double& x : c) x = std::max(x, 0.0) * 1.4;
  const Vec3 luma{0.2126, 0.7152, 0.0722};
  const double l = dot(luma, c);
  // Each channel moves 5 % toward the luma, and is kept non-negative.
  for (double& x : c) x = std::max(l + 0.95 * (x - l), 0.0);
  // The luma is floored at 1e-6 so that the division below stays finite.
  const double y = std::max(dot(luma, c), 0.000001);
  const double m = std::clamp(y * (2.51 * y + 0.03) / (y * (2.43 * y + 0.59) + 0.14), 0.0, 1.0);
  // Scaling every channel by m / y tone-maps the luma while keeping channel ratios.
  for (double& x : c) x = std::pow(bt709_oetf(std::clamp(x * m / y, 0.0, 1.0)), 1 / 1.30);
  return c;
}

// A pixel's colour sampled at `s` of the track it chose.
Vec3 colour_of(const RefImage& image, const RefImage::Sample& pick, Vec2 s) {
  if (!pick.hit) return {0, 0, 0};
  // Chroma is sampled at the same normalised point as luma, so the half-size plane lines up.
  const RefTrack& track = pick.second ? image.second : image.first;
  const auto luma = sample(track.y, s);
  const auto chroma = sample(track.cbcr, s);
  return reference_colour(luma[0], chroma[0], chroma[1], image.color_id);
}

}  // namespace

std::array<std::array<double, 3>, 2> RefImage::colour_range(std::uint32_t x, std::uint32_t y) const {
  const std::size_t at = std::size_t{y} * width + x;
  const Sample& here = samples[at];
  const RefTrack& track = here.second ? second : first;
  // The offset is 1/20 of a texel of the chosen track's luma plane, on each axis.
  const Vec2 jitter{0.05 / track.y.width, 0.05 / track.y.height};
  std::array<Vec3, 2> range{rgb[at], rgb[at]};
  for (const Vec2 step : {Vec2{-1, -1}, Vec2{1, -1}, Vec2{-1, 1}, Vec2{1, 1}}) {
    // colour_of gets this pixel's own Sample, so hit and track stay fixed and only the point
    // moves; the range always contains the pixel's own colour.
    const Vec3 c = colour_of(*this, here, {here.s[0] + step[0] * jitter[0], here.s[1] + step[1] * jitter[1]});
    for (int i = 0; i < 3; ++i) {
      range[0][i] = std::min(range[0][i], c[i]);
      range[1][i] = std::max(range[1][i], c[i]);
    }
  }
  return range;
}

RefTrack reference_track(const media::MfCpuFrame& frame, std::uint32_t width, std::uint32_t height) {
  const std::uint32_t w = std::min(width, frame.width);
  const std::uint32_t h = std::min(height, frame.height);
  const int bytes = frame.color.is_10bit ? 2 : 1;
  // Odd sizes round chroma up: w = 5 gives 3 chroma columns.
  return {plane_of(frame.y.data(), frame.y_stride, w, h, 1, bytes),
          plane_of(frame.cbcr.data(), frame.cbcr_stride, (w + 1) / 2, (h + 1) / 2, 2, bytes)};
}

RefTrack reference_track(const engine::StillFrame& still) {
  // A still's planes are tightly packed, so luma rows are width bytes apart and chroma rows
  // chroma_width * 2 bytes apart.
  return {plane_of(still.y.data(), still.width, still.width, still.height, 1, 1),
          plane_of(still.cbcr.data(), std::size_t{still.chroma_width} * 2, still.chroma_width, still.chroma_height, 2,
                   1)};
}

RefTrack dummy_track() { return {RefPlane{1, 1, 1, {0.0}, true}, RefPlane{1, 1, 2, {0.0, 0.0}, true}}; }

std::array<double, 3> reference_colour(double luma, double cb, double cr, std::uint32_t color_id) {
  // color_id packs bit 0 range, bits 1 to 3 matrix, bits 4 and 5 transfer class, and bit 6
  // ten-bit.
  const bool full_range = (color_id & 1) != 0;
  const std::uint32_t matrix = (color_id >> 1) & 7;
  const std::uint32_t transfer_class = (color_id >> 4) & 3;
  const bool ten_bit = (color_id & 64) != 0;
  double yp, u, v;
  if (ten_bit) {
    // The first step recovers the 10-bit code from the top bits of 16, then removes the
    // video-range offset: code 940 gives 1 and code 512 gives zero chroma. A ten-bit id is always
    // read as video range, whatever bit 0 holds.
    yp = (luma * 65535 / 64 - 64) / 876;
    u = (cb * 65535 / 64 - 512) / 896;
    v = (cr * 65535 / 64 - 512) / 896;
  } else if (full_range) {
    yp = luma;
    u = cb - 128.0 / 255;
    v = cr - 128.0 / 255;
  } else {
    yp = (luma * 255 - 16) / 219;
    u = (cb * 255 - 128) / 224;
    v = (cr * 255 - 128) / 224;
  }
  Vec3 rgb;
  if (matrix == 1) {
    rgb = {yp + 1.402 * v, yp - 0.344136 * u - 0.714136 * v, yp + 1.772 * u};
  } else if (matrix == 2) {
    rgb = {yp + 1.4746 * v, yp - 0.16455 * u - 0.57135 * v, yp + 1.8814 * u};
  } else {
    rgb = {yp + 1.5748 * v, yp - 0.1873 * u - 0.4681 * v, yp + 1.8556 * u};
  }
  if (transfer_class != 0) rgb = hdr_to_sdr(rgb, transfer_class);
  for (double& c : rgb) c = std::clamp(c, 0.0, 1.0);
  return rgb;
}

RefImage reference_composite(const PaneUniform& pane, const RefTrack& first, const RefTrack* second,
                             std::uint32_t width, std::uint32_t height) {
  RefImage image;
  image.width = width;
  image.height = height;
  image.first = first;
  // The second track is stored before the loop, since other refers to it and colour_of reads it
  // from image.
  image.second = second != nullptr ? *second : dummy_track();
  image.color_id = pane.color_id;
  image.rgb.resize(std::size_t{width} * height);
  image.region.resize(image.rgb.size());
  image.samples.resize(image.rgb.size());
  const RefTrack& other = image.second;
  for (std::uint32_t row = 0; row < height; ++row) {
    for (std::uint32_t col = 0; col < width; ++col) {
      // The fragment at a pixel centre.
      const Vec2 uv{(col + 0.5) / width, (row + 0.5) / height};
      Lookup look;
      // The flat mapping is the default: uv is placed in uv_rect (offset, then size) and
      // unrotated. Projections 1 to 4 replace the whole Lookup, and any other value keeps this
      // flat one.
      look.s = unrotate({pane.uv_rect[0] + uv[0] * pane.uv_rect[2], pane.uv_rect[1] + uv[1] * pane.uv_rect[3]},
                        pane.rotation[0]);
      switch (pane.projection) {
        case 1: look = equirect(view_ray(pane, uv)); break;
        case 2: look = eac(view_ray(pane, uv), first.y); break;
        case 3: look = fisheye(pane, view_ray(pane, uv), 0, first.y, 0); break;
        case 4: {
          const Vec3 d = view_ray(pane, uv);
          const Vec3 w{d[0], d[1], -d[2]};
          // Dual lens: the ray goes to the lens whose rotation's third row (row 15 versus row 7)
          // is more aligned with it; a tie picks the first lens.
          if (dot(row3(pane.lens[15]), w) > dot(row3(pane.lens[7]), w)) {
            look = fisheye(pane, d, 8, other.y, 1);
            look.second = true;
          } else {
            look = fisheye(pane, d, 0, first.y, 0);
          }
          break;
        }
        default: break;
      }
      const std::size_t at = std::size_t{row} * width + col;
      image.samples[at] = {look.s, look.hit, look.second};
      image.rgb[at] = colour_of(image, image.samples[at], look.s);
      image.region[at] = look.region;
    }
  }
  return image;
}

Comparison compare_bgra(const RefImage& reference, const std::vector<std::uint8_t>& bgra, std::uint32_t row_pixels,
                        std::uint32_t x0, std::uint32_t y0, int tolerance) {
  Comparison result;
  // A pixel lies on a seam if any of its in-image 8-neighbours has a different region.
  const auto on_seam = [&](std::uint32_t x, std::uint32_t y) {
    const int here = reference.region[std::size_t{y} * reference.width + x];
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const auto nx = static_cast<std::int64_t>(x) + dx;
        const auto ny = static_cast<std::int64_t>(y) + dy;
        if (nx < 0 || ny < 0 || nx >= reference.width || ny >= reference.height) continue;
        if (reference.region[std::size_t(ny) * reference.width + std::size_t(nx)] != here) return true;
      }
    }
    return false;
  };
  for (std::uint32_t y = 0; y < reference.height; ++y) {
    for (std::uint32_t x = 0; x < reference.width; ++x) {
      // Indexes the picture at the offset (x0, y0), four bytes per pixel; the caller must supply a
      // picture large enough for that offset.
      const std::size_t at = ((std::size_t{y} + y0) * row_pixels + x + x0) * 4;
      // Bytes are stored B, G, R, so got holds them reordered as R, G, B.
      const int got[3] = {bgra[at + 2], bgra[at + 1], bgra[at]};
      // Off by more than the tolerance from the exact colour: then from the range near it.
      const auto off_by = [&](const std::array<double, 3>& low, const std::array<double, 3>& high) {
        int diff = 0;
        for (int c = 0; c < 3; ++c) {
          // The distance outside [low, high] is counted in codes, and being inside counts as 0.
          // For example, low = high = 0.5 rounds to 128, so got = 131 gives 3.
          diff = std::max(diff, std::max(static_cast<int>(std::lround(low[c] * 255)) - got[c],
                                         got[c] - static_cast<int>(std::lround(high[c] * 255))));
        }
        return diff;
      };
      int diff = off_by(reference.at(x, y), reference.at(x, y));
      // The costlier jittered range is computed only for pixels that fail the exact check.
      if (diff > tolerance) {
        const auto range = reference.colour_range(x, y);
        diff = off_by(range[0], range[1]);
      }
      ++result.pixels;
      result.worst = std::max(result.worst, diff);
      if (diff <= tolerance) {
        ++result.within;
      } else if (on_seam(x, y)) {
        ++result.seam_misses;
      } else {
        ++result.other_misses;
        // Only non-seam misses set the first miss, which is the first in row order.
        if (result.first_miss_x < 0) {
          result.first_miss_x = static_cast<int>(x);
          result.first_miss_y = static_cast<int>(y);
        }
      }
    }
  }
  return result;
}

}  // namespace present::testing
