#pragma once
// The picture a window draws into when there is no screen to present to (--offscreen).

#include <cstdint>
#include <memory>
#include <string>

#include "gpu/texture.h"

namespace tavio {

// The window's kept render target, made at the size given on its first headless pass. Null,
// with the fault logged, when it cannot be made: the pass then draws nothing.
gpu::Texture* offscreen_target(gpu::Device& device, std::shared_ptr<gpu::Texture>& kept, std::string label,
                               std::uint32_t width, std::uint32_t height, gpu::TextureFormat format);

}  // namespace tavio
