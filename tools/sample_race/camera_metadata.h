#pragma once
// What a camera writes into its movie beside the pictures and the sound, which the MP4 writer
// leaves out: the QuickTime creation date (a "com.apple.quicktime.creationdate" item in the
// movie's metadata) and, for a 360-degree camera, the spherical-video XML in the video track.
// Added to a finished file whose movie box comes last, as the writer leaves it, so that no
// sample moves.

#include <filesystem>
#include <string>

#include "base/result.h"

namespace tools {

struct CameraMetadata {
  std::string creation_date;  // e.g. "2024-06-15T12:37:50+0200"
  bool equirectangular = false;
};

base::Status add_camera_metadata(const std::filesystem::path& path, const CameraMetadata& metadata);

}  // namespace tools
