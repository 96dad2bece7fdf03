/*
 * Reads a GPU texture back with padded rows, turns its blue, green, red, alpha bytes into a binary
 * PPM, and writes the file with POSIX calls. write_capture_frame chains the steps:
 * padded_row_bytes fixes the stride, read_pixels uses it, encode_ppm strips the padding and alpha,
 * and write_file reports failure as text.
 */
#include "tavio/app/core/capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "base/log.h"
#include "gpu/readback.h"

namespace tavio {
namespace {

// Creates or truncates the file and writes all bytes; the OS error text on failure.
std::string write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  // An empty return means success; any OS failure comes back as its strerror text.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::strerror(errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      // A write interrupted by a signal is retried; a short write advances done and loops for the
      // rest.
      if (errno == EINTR) continue;
      const std::string error = std::strerror(errno);
      ::close(fd);
      return error;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return std::strerror(errno);
  return {};
}

}  // namespace

// Example: width 100 gives (100 + 63) / 64 = 2, so 512 bytes for 400 bytes of pixels; width 64
// gives exactly 256.
std::size_t padded_row_bytes(std::uint32_t width) { return 256 * ((static_cast<std::size_t>(width) + 63) / 64); }

std::vector<std::uint8_t> encode_ppm(std::span<const std::uint8_t> bgra, std::uint32_t width, std::uint32_t height,
                                     std::size_t row_bytes) {
  const std::string header = fmt::format("P6\n{} {}\n255\n", width, height);
  std::vector<std::uint8_t> file;
  // Three bytes per pixel, plus room for the header.
  file.reserve(static_cast<std::size_t>(width) * height * 3 + 32);
  file.insert(file.end(), header.begin(), header.end());
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = bgra.data() + static_cast<std::size_t>(y) * row_bytes;
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t* pixel = row + 4 * static_cast<std::size_t>(x);
      file.push_back(pixel[2]);
      file.push_back(pixel[1]);
      file.push_back(pixel[0]);
    }
  }
  return file;
}

bool write_capture_frame(gpu::Device& device, const gpu::Texture& target, const std::filesystem::path& dir,
                         const std::string& name) {
  const std::uint32_t w = target.width();
  const std::uint32_t h = target.height();
  const std::size_t row = padded_row_bytes(w);
  auto pixels = gpu::read_pixels(device, target, row);
  // A buffer shorter than row × height is treated as a failed map, since encode_ppm reads that
  // many bytes.
  if (!pixels || pixels->size() < row * h) {
    base::log_line("capture", "map failed");
    return false;
  }
  const std::filesystem::path path = dir / (name + ".ppm");
  const std::string error = write_file(path, encode_ppm(*pixels, w, h, row));
  if (!error.empty()) {
    base::log("capture", "write failed: {}", error);
    return false;
  }
  base::log("capture", "wrote {}", path.string());
  return true;
}

}  // namespace tavio
