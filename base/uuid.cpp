#include "base/uuid.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/log.h"

namespace base {

void random_bytes_from(RandomSource source, std::span<uint8_t> out) {
  size_t filled = 0;
  while (filled < out.size()) {
    const ssize_t n = source(out.data() + filled, out.size() - filled, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Keys made from anything weaker (the clock, say) could repeat across two programs started
      // together, and two documents' entities would then share a key: nothing is made at all.
      const int error = n < 0 ? errno : EIO;
      log("tavio", "the system's random source failed ({}); the program cannot go on without it",
          std::strerror(error));
      std::abort();
    }
    filled += static_cast<size_t>(n);
  }
}

void system_random_bytes(std::span<uint8_t> out) { random_bytes_from(::getrandom, out); }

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
