#pragma once
// The identity and lens calibration a Garmin VIRB 360 writes into the moov's first "udta":
// a "uuid" box whose whole payload is the model text, "vrin" (which lens the file holds) and
// "calp" (field of view and a 2 × 3 affine).
//
// Pure reads of bytes in memory; missing or short boxes leave their field empty.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "datasource/media/bytes.h"

namespace datasource {

// The model text begins with this.
inline constexpr std::string_view kVirbModelPrefix = "VIRBactioncamera360";

enum class LensSide : std::uint8_t {
  Stitched,  // vrin 0: the file holds the stitched sphere
  Numbered,  // vrin 1, 2 and above 4: neither a lens nor the sphere
  Front,     // vrin 3
  Back,      // vrin 4
};

LensSide lens_side_of(std::uint32_t vrin);

struct VirbLens {
  LensSide side = LensSide::Stitched;
  std::uint32_t raw = 0;

  bool operator==(const VirbLens&) const = default;
};

struct VirbInfo {
  // Field of view in degrees, then affine a, b, tx, c, d, ty; empty when none was usable.
  std::vector<double> calp;
  std::optional<std::string> model;
  std::optional<VirbLens> vrin;

  bool operator==(const VirbInfo&) const = default;
};

VirbInfo detect_garmin_virb(ByteView moov);

// The calp values: consecutive little-endian IEEE doubles (trailing bytes short of one ignored).
std::vector<double> read_calp_values(ByteView values);

// The seventh underscore-separated field of the model text (counted from 1), or nothing.
std::optional<std::string> virb_model_field(std::string_view model);
// The last field and the one before it (in that order: before-last, last), or nothing when
// the text has no underscore.
std::optional<std::pair<std::string, std::string>> virb_model_tail(std::string_view model);

}  // namespace datasource
