/*
 * Makes a render-target texture on the first call and keeps it in the caller's shared_ptr. Later
 * calls return the kept texture whatever size or format they pass. A failed creation keeps
 * nothing, so the next call tries again.
 */
#include "tavio/app/core/offscreen_target.h"

#include <utility>

#include "base/log.h"

namespace tavio {

gpu::Texture* offscreen_target(gpu::Device& device, std::shared_ptr<gpu::Texture>& kept, std::string label,
                               std::uint32_t width, std::uint32_t height, gpu::TextureFormat format) {
  if (!kept) {
    auto texture = gpu::Texture::create(device, {std::move(label), width, height, format, /*render_target=*/true});
    if (!texture) {
      base::log("tavio", "{}", texture.error());
      return nullptr;
    }
    kept = std::move(*texture);
  }
  return kept.get();
}

}  // namespace tavio
