#pragma once
// The photo of the sample race's onboard media group: a small JPEG of sky over sea, taken at the
// first windward mark.

#include <filesystem>

#include "base/result.h"

namespace tools {

// The photo's name in the media folder beside the documents.
inline constexpr const char* kSamplePhotoName = "IMG_0815.JPG";

// A 160 x 90 picture of sky over sea.
base::Status write_sample_photo(const std::filesystem::path& path);

}  // namespace tools
