#pragma once
// The geometry GoPro 360 cameras state in the GPMF global settings (a "GPMF" box in the moov's
// first "udta"): the projection (PRJT), the equi-angular cubemap layout (PMOD) and the
// "Geometry Calibrations" device with the angles of the second lens.
//
// Pure reads of bytes in memory; a malformed element ends the walk at that element and what
// was found before it stands. Nothing is logged.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "datasource/media/bytes.h"

namespace datasource {

// The PRJT text of an equi-angular cubemap.
inline constexpr std::string_view kGoProEacProjection = "EACO";

struct GpmfProjectionSettings {
  std::string prjt;                     // last PRJT met, trimmed; empty without one
  std::array<std::uint32_t, 3> pmod{};  // P0, P1, P2 of the last PMOD of at least 12 bytes

  bool is_eac() const { return prjt == kGoProEacProjection; }
  bool operator==(const GpmfProjectionSettings&) const = default;
};

// The settings of the moov's GPMF box; nothing without udta, GPMF box or PMOD.
std::optional<GpmfProjectionSettings> read_gpmf_pmod(ByteView moov);
// The walk behind it, over a GPMF stream; nothing when the stream holds no PMOD.
std::optional<GpmfProjectionSettings> gpmf_find_pmod(ByteView gpmf);

// An accepted cubemap strip: three square faces of side `face`, at x = margin, x = P2 and
// x = width - face - margin, all at y = 0.
struct EacLayout {
  std::uint32_t track = 0;
  double face = 0;
  double margin = 0;
};

// Whether the PMOD layout agrees with a decoded frame of the given track: face = P1 - 2·P0 must
// be within 1 pixel of the height and 2·P2 + face within 1 pixel of the width. The margin is
// (P2 - face) / 2 unless one is given.
std::optional<EacLayout> check_eac_layout(const GpmfProjectionSettings& settings, std::uint32_t track,
                                          std::uint32_t width, std::uint32_t height,
                                          std::optional<double> margin);

// The lens angles of the "Geometry Calibrations" device, in degrees.
struct GeometryCalibrations {
  double angx = 0;
  double angy = 0;
  double angz = 0;

  bool operator==(const GeometryCalibrations&) const = default;
};

// Present only when ANGX, ANGY and ANGZ were all found inside the device and are finite.
std::optional<GeometryCalibrations> read_geometry_calibrations(ByteView moov);
std::optional<GeometryCalibrations> gpmf_find_geometry_calibrations(ByteView gpmf);

// The payload of the "GPMF" box in the moov's first "udta".
std::optional<ByteView> find_gpmf_settings(ByteView moov);

}  // namespace datasource
