#pragma once
// Capture times in photo metadata: the EXIF block of a JPEG (TIFF structure in the first APP1
// segment) and the IPTC date and time datasets of a Photoshop resource block in an APP13
// segment, read into `ExifTimes` and turned into "EXIF" and "IPTC" start-time candidates.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "datasource/document/known_timestamp.h"
#include "datasource/media/bytes.h"

namespace datasource {

// The largest photo read whole for its metadata; a larger one is refused as an error.
inline constexpr std::uint64_t kMaxImageMetadataFileBytes = 64ull << 20;

struct ExifTimes {
  bool exif_found = false;
  std::optional<double> orientation;  // IFD0 tag 274
  std::optional<std::string> date_time_original;     // Exif IFD 36867
  std::optional<std::string> date_time;              // IFD0 306
  std::optional<std::string> date_time_digitized;    // Exif IFD 36868
  std::optional<std::string> sub_sec_time_original;  // Exif IFD 37521
  std::optional<std::string> sub_sec_time_digitized; // Exif IFD 37522

  bool iptc_found = false;
  // Every occurrence of each dataset, in order.
  std::vector<std::string> date_created;             // 2:55
  std::vector<std::string> time_created;             // 2:60
  std::vector<std::string> digital_creation_date;    // 2:62
  std::vector<std::string> digital_creation_time;    // 2:63
};

// Reads the metadata of a whole file. Nothing when the EXIF structure is truncated or
// inconsistent; a file that is not a JPEG gives an `ExifTimes` without EXIF and IPTC. A bad
// IPTC block only leaves the IPTC part out.
std::optional<ExifTimes> read_exif_times(ByteView file);

// Reads a photo (refused when it is not a regular file or larger than 64 MiB) and its
// metadata; the error names the file.
base::Result<std::optional<ExifTimes>> read_image_metadata(const std::filesystem::path& path);

// Up to two candidates: "EXIF", then "IPTC" when it differs from the EXIF time to the second.
std::vector<KnownTimestamp> exif_candidates(const ExifTimes& times);

}  // namespace datasource
