#pragma once

#include <cstdint>

namespace datasource {

// The maker of a 360-degree camera as recognised from its files.
enum class CameraVendor : std::uint8_t {
  GoPro = 0,
  Dji = 1,
  Insta360 = 2,
  Garmin = 3,
  Unknown = 255,
};

}  // namespace datasource
