#pragma once
// This process's memory as the system counts it, for tests that bound what an operation takes.

#include <malloc.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace test_support {

// A line of /proc/self/status in bytes ("VmRSS", "VmHWM", "VmSize").
inline std::uint64_t status_bytes(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1)) * 1024;
  }
  return 0;
}

// Starts counting the peak of resident memory from now; false where the system does not allow it.
inline bool reset_resident_peak() {
  ::malloc_trim(0);
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return clear.good();
}

}  // namespace test_support
