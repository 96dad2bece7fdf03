// Feeds arbitrary bytes to the photo decode and to the EXIF and JPEG metadata readers.
#include "engine/still/decode_still.h"
#include "engine/still/exif_orientation.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  (void)engine::exif_orientation(bytes);
  (void)engine::scan_jpeg_metadata(bytes);
  (void)engine::decode_still(bytes);
  return 0;
}
