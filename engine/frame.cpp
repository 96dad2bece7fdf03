/*
 * Gives each pixel format a debug name, adding the decoder's subtype code in decimal only for the
 * Other kind.
 */
#include "engine/frame.h"

#include <fmt/format.h>

namespace engine {

std::string PixelFormat::debug_text() const {
  switch (kind) {
    case PixelFormatKind::Nv12: return "Nv12";
    case PixelFormatKind::Nv12FullRange: return "Nv12FullRange";
    case PixelFormatKind::P010: return "P010";
    case PixelFormatKind::StillYCbCr8: return "StillYCbCr8";
    case PixelFormatKind::Other: break;
  }
  return fmt::format("Other({})", other_code);
}

}  // namespace engine
