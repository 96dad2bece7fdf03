#pragma once
// Where a ZipWriter's bytes go.

#include <cstdint>
#include <span>

#include "base/result.h"

namespace datasource {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Takes every byte, or fails with the system's error text.
  virtual base::Status write(std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace datasource
