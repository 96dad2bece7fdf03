/*
 * Formats the one-line log text for a frame's storage. Stills report their plane sizes and fixed
 * colour space; any other storage reports only its type name.
 */
#include "present/interop/frame_storage_text.h"

#include <fmt/format.h>

#include "engine/still/still_frame.h"
#include "present/interop/color_space.h"

namespace present {

std::string describe_frame_storage(const engine::FrameStorage& storage) {
  if (const auto* still = dynamic_cast<const engine::StillFrame*>(&storage)) {
    return fmt::format("still {}x{} Y + {}x{} CbCr -> {}", still->width, still->height, still->chroma_width,
                       still->chroma_height, color_space_text(kStillColorSpace));
  }
  return fmt::format("color space unknown ({} storage)", storage.type_name());
}

}  // namespace present
