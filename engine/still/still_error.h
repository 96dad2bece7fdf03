#pragma once
// The error of photo decoding: a media-layer failure, or a format this build cannot decode.

#include "engine/media_error.h"

#include <string>

namespace engine {

struct StillError {
  enum class Kind { Platform, Unsupported };
  Kind kind = Kind::Platform;
  MfError platform;              // Platform
  std::string unsupported_text;  // Unsupported

  static StillError platform_error(MfError error);
  static StillError unsupported(std::string text);

  bool is_unsupported() const { return kind == Kind::Unsupported; }
  // The platform error's own display, or "unsupported image format: {text}".
  std::string display() const;
};

// The error the decoding pipeline reports: an unsupported format becomes "still: {display}"
// without status; a platform error passes unchanged.
MfError still_error_to_pipeline(const StillError& error);

}  // namespace engine
