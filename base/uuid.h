#pragma once
// Random version-4 UUIDs in lower-case hyphenated form (36 characters), from the system's
// random source or from one a test injects.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace base {

using RandomBytes = std::function<void(std::span<uint8_t>)>;

// Fills the bytes from the kernel's random source.
void system_random_bytes(std::span<uint8_t> out);

std::string uuid_v4(const RandomBytes& random = system_random_bytes);

}  // namespace base
