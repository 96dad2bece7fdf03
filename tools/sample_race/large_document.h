#pragma once
// A large synthetic document for benchmarks: many boats, many channels, a high rate, many hours.

#include <filesystem>

#include "base/result.h"

namespace tools {

struct LargeDocumentShape {
  int boats = 10;
  int channels = 30;
  double hz = 10;
  double hours = 12;
};

base::Status write_large_tvd3(const LargeDocumentShape& shape, const std::filesystem::path& path);

}  // namespace tools
