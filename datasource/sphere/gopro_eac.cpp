/*
 * Finds the GPMF box under the moov's first udta and walks its elements for two separate answers.
 * One walk keeps the last PMOD triple and PRJT text. The other keeps the ANGX, ANGY and ANGZ
 * angles that appear inside a device named "Geometry Calibrations". Each read_ function only
 * locates the box and passes its payload to the matching gpmf_find_ walk, so either walk can also
 * run on a bare GPMF stream. check_eac_layout stands apart: it tests a found PMOD against a
 * decoded frame size.
 */
#include "datasource/sphere/gopro_eac.h"

#include <bit>
#include <cmath>
#include <limits>

#include "base/unicode_space.h"
#include "datasource/media/gpmf.h"
#include "datasource/media/isobmff.h"
#include "datasource/media/text.h"

namespace datasource {

std::optional<ByteView> find_gpmf_settings(ByteView moov) { return descend_box_path(moov, {"udta", "GPMF"}); }

std::optional<GpmfProjectionSettings> gpmf_find_pmod(ByteView gpmf) {
  GpmfProjectionSettings settings;
  bool pmod_found = false;
  walk_gpmf(gpmf, [&](const GpmfElement& element) {
    // A PMOD shorter than 12 bytes is passed over, and a later valid PMOD overwrites an earlier
    // one; once the size is checked, the three reads at offsets 0, 4 and 8 are all in range.
    if (element.key == FourCC("PMOD") && element.payload.size() >= 12) {
      for (std::size_t i = 0; i < 3; ++i) settings.pmod[i] = *read_u32(element.payload, 4 * i);
      pmod_found = true;
    } else if (element.key == FourCC("PRJT")) {
      settings.prjt = std::string(base::trim_unicode_white_space(utf8_lossy(element.payload)));
    }
  });
  if (!pmod_found) return std::nullopt;
  return settings;
}

std::optional<GpmfProjectionSettings> read_gpmf_pmod(ByteView moov) {
  auto gpmf = find_gpmf_settings(moov);
  if (!gpmf) return std::nullopt;
  return gpmf_find_pmod(*gpmf);
}

std::optional<EacLayout> check_eac_layout(const GpmfProjectionSettings& settings, std::uint32_t track,
                                          std::uint32_t width, std::uint32_t height,
                                          std::optional<double> margin) {
  const double p0 = settings.pmod[0], p1 = settings.pmod[1], p2 = settings.pmod[2];
  // Example: P0 = 32 and P1 = 1408 give face 1344; with height 1344 and P2 = 1376 the width must
  // be 2·1376 + 1344 = 4096 within a pixel, and the default margin is (1376 - 1344) / 2 = 16.
  const double face = p1 - 2.0 * p0;
  if (std::abs(face - height) > 1.0) return std::nullopt;
  if (std::abs(2.0 * p2 + face - width) > 1.0) return std::nullopt;
  return EacLayout{track, face, margin.value_or((p2 - face) / 2.0)};
}

namespace {

double angle_of(ByteView payload) {
  auto raw = read_u64(payload, 0);
  // A payload shorter than 8 bytes yields NaN, which the finiteness test after the walk turns into
  // no result.
  if (!raw) return std::numeric_limits<double>::quiet_NaN();
  return std::bit_cast<double>(*raw);
}

}  // namespace

std::optional<GeometryCalibrations> gpmf_find_geometry_calibrations(ByteView gpmf) {
  constexpr std::string_view kDevice = "Geometry Calibrations";
  bool in_device = false;
  std::optional<double> angx, angy, angz;
  // The visitor sees a device's element before its nested ones, so the flag a device name sets
  // holds for the rest of that device until the next DEVC.
  walk_gpmf(gpmf, [&](const GpmfElement& element) {
    if (element.key == FourCC("DEVC")) {
      // A new device clears the flag, so angles in a later device without the matching name are
      // not taken; a repeated angle keeps its last value.
      in_device = false;
    } else if (element.key == FourCC("DVNM")) {
      in_device = utf8_lossy(element.payload).find(kDevice) != std::string::npos;
    } else if (in_device && element.key == FourCC("ANGX")) {
      angx = angle_of(element.payload);
    } else if (in_device && element.key == FourCC("ANGY")) {
      angy = angle_of(element.payload);
    } else if (in_device && element.key == FourCC("ANGZ")) {
      angz = angle_of(element.payload);
    }
  });
  if (!angx || !angy || !angz || !std::isfinite(*angx) || !std::isfinite(*angy) || !std::isfinite(*angz))
    return std::nullopt;
  return GeometryCalibrations{*angx, *angy, *angz};
}

std::optional<GeometryCalibrations> read_geometry_calibrations(ByteView moov) {
  auto gpmf = find_gpmf_settings(moov);
  if (!gpmf) return std::nullopt;
  return gpmf_find_geometry_calibrations(*gpmf);
}

}  // namespace datasource
