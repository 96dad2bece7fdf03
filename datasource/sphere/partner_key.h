#pragma once
// The key the two files of a dual-file 360 recording share (one file per lens): Insta360
// models that write one file per lens, the GoPro Fusion and the Garmin VIRB 360. Two files
// belong together when their key texts and rig makers are equal and their lens indices differ.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "datasource/sphere/camera_vendor.h"
#include "datasource/sphere/garmin_virb.h"

namespace datasource {

struct PartnerKey {
  std::string key_text;       // e.g. "insta360:20230715_101530_012"
  std::uint8_t lens_index = 0;  // 0 or 1
  bool from_metadata = false;   // from the Garmin metadata rather than the file name
  CameraVendor rig_maker = CameraVendor::Unknown;  // GoPro (Fusion), Insta360 or Garmin

  bool operator==(const PartnerKey&) const = default;
  // Same recording, other lens.
  bool pairs_with(const PartnerKey& other) const {
    return key_text == other.key_text && rig_maker == other.rig_maker && lens_index != other.lens_index;
  }
};

// Insta360 "…_YYYYMMDD_HHMMSS_0L_SEQ" or GoPro Fusion "GPFRnnnn" / "GPBKnnnn" stems.
std::optional<PartnerKey> partner_key_from_file_name(const std::filesystem::path& path);

// From the VIRB model text and a front or back lens side.
std::optional<PartnerKey> garmin_partner_key(const VirbInfo& virb);

}  // namespace datasource
