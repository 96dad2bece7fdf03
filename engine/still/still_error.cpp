/*
 * Builds the two kinds of StillError and turns either one into text or into the pipeline's
 * MfError; a platform error keeps its own message, while an unsupported one gains fixed prefixes.
 */
#include "engine/still/still_error.h"

#include <fmt/format.h>

namespace engine {

StillError StillError::platform_error(MfError error) {
  StillError e;
  e.kind = Kind::Platform;
  e.platform = std::move(error);
  return e;
}

StillError StillError::unsupported(std::string text) {
  StillError e;
  e.kind = Kind::Unsupported;
  e.unsupported_text = std::move(text);
  return e;
}

std::string StillError::display() const {
  if (kind == Kind::Platform) return platform.display();
  return fmt::format("unsupported image format: {}", unsupported_text);
}

MfError still_error_to_pipeline(const StillError& error) {
  if (error.kind == StillError::Kind::Platform) return error.platform;
  // For the text "x", display gives "unsupported image format: x", and this returns "still:
  // unsupported image format: x".
  return mf_error(fmt::format("still: {}", error.display()));
}

}  // namespace engine
