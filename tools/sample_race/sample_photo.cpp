/*
 * Draws a 160 x 90 RGB picture, sky over sea, and encodes it as a JPEG file with turbojpeg. In the
 * sky, the upper half, red and green rise row by row; the sea below is a fixed red with green and
 * blue rising across the columns.
 */
#include "tools/sample_race/sample_photo.h"

#include <turbojpeg.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <vector>

namespace tools {

base::Status write_sample_photo(const std::filesystem::path& path) {
  constexpr int kWidth = 160;
  constexpr int kHeight = 90;
  // Three bytes per pixel, rows packed one after another with no padding.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * kWidth + x) * 3];
      const bool sky = y < kHeight / 2;
      // Sky rows are 0 to 44, so red reaches at most 164 and green 214; across the sea, x / 4 adds
      // at most 39.
      p[0] = static_cast<std::uint8_t>(sky ? 120 + y : 20);
      p[1] = static_cast<std::uint8_t>(sky ? 170 + y : 60 + x / 4);
      p[2] = static_cast<std::uint8_t>(sky ? 230 : 120 + x / 4);
    }
  }
  // The handle is destroyed by tjDestroy on every return path.
  std::unique_ptr<void, int (*)(tjhandle)> encoder(tjInitCompress(), tjDestroy);
  if (!encoder) return base::make_error("jpeg encoder: could not start");
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // A pitch of 0 means rows of width times three bytes; the output uses 4:2:0 chroma at quality
  // 85, in a buffer turbojpeg allocates.
  if (tjCompress2(encoder.get(), rgb.data(), kWidth, 0, kHeight, TJPF_RGB, &jpeg, &size, TJSAMP_420, 85, 0) != 0) {
    return base::make_error(path.string() + ": " + tjGetErrorStr2(encoder.get()));
  }
  std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(jpeg, tjFree);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(jpeg), static_cast<std::streamsize>(size));
  // Closing first flushes the stream, so a failure while flushing also shows in the check.
  out.close();
  if (!out) return base::make_error(path.string() + ": could not be written");
  return {};
}

}  // namespace tools
