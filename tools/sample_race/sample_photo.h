#pragma once
// The photo of the sample race's media group: a small JPEG written beside the documents, so that
// the group has one file that is found (the camera's video stays missing).

#include <filesystem>

#include "base/result.h"

namespace tools {

// Where the documents' photo asset points, relative to the documents' folder.
inline constexpr const char* kSamplePhotoFolder = "media";
inline constexpr const char* kSamplePhotoName = "IMG_0815.JPG";

// A 160 x 90 picture of sky over sea.
base::Status write_sample_photo(const std::filesystem::path& path);

}  // namespace tools
