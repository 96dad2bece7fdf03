#pragma once
// Where a ZipWriter's bytes go.

#include <cstdint>
#include <span>

#include "base/result.h"

namespace datasource {

// Where bytes being written also lie in an open file: a sink that writes to a file can let the
// system copy them from there instead of passing them through this process.
struct FileRange {
  int fd = -1;
  std::uint64_t offset = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Takes every byte, or fails with the system's error text.
  virtual base::Status write(std::span<const std::uint8_t> bytes) = 0;
  // Takes `bytes`, which are also found at `source`; by default simply written. A sink may put
  // off the copy until flush(), so the bytes must stay as they are until then.
  virtual base::Status copy(const FileRange& source, std::span<const std::uint8_t> bytes) {
    (void)source;
    return write(bytes);
  }
  // Hands on whatever the sink still holds, so that its errors are known now.
  virtual base::Status flush() { return {}; }
};

}  // namespace datasource
