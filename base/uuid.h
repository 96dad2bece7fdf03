#pragma once
// Random version-4 UUIDs in lower-case hyphenated form (36 characters), from the system's
// random source or from one a test injects.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace base {

using RandomBytes = std::function<void(std::span<uint8_t>)>;

// Fills the bytes from the kernel's random source (getrandom). When that fails the process
// ends with a log line: there is no weaker source to fall back on.
void system_random_bytes(std::span<uint8_t> out);

// The same from a source with getrandom's signature (tests give one that fails).
using RandomSource = ssize_t (*)(void* buffer, size_t length, unsigned int flags);
void random_bytes_from(RandomSource source, std::span<uint8_t> out);

std::string uuid_v4(const RandomBytes& random = system_random_bytes);

}  // namespace base
