#include "base/uuid.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <random>

namespace base {

void system_random_bytes(std::span<uint8_t> out) {
  size_t filled = 0;
  while (filled < out.size()) {
    ssize_t n = ::getrandom(out.data() + filled, out.size() - filled, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    filled += static_cast<size_t>(n);
  }
  if (filled < out.size()) {
    // No kernel source: still unique enough for keys, never for secrets.
    std::mt19937_64 fallback(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (size_t k = filled; k < out.size(); ++k) out[k] = static_cast<uint8_t>(fallback());
  }
}

std::string uuid_v4(const RandomBytes& random) {
  std::array<uint8_t, 16> b{};
  random(b);
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (size_t k = 0; k < 16; ++k) {
    if (k == 4 || k == 6 || k == 8 || k == 10) out += '-';
    out += hex[b[k] >> 4];
    out += hex[b[k] & 15];
  }
  return out;
}

}  // namespace base
