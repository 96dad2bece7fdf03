#pragma once
// The sampler bound beside a pipeline's textures: clamp to edge, no mipmaps, level of detail
// 0 to 32, no comparison, no anisotropy.

#include <memory>

#include "gpu/device.h"

namespace gpu {

enum class Filter { Linear, Nearest };

class Sampler {
 public:
  static std::shared_ptr<Sampler> create(Device& device, Filter filter = Filter::Linear);
  ~Sampler();
  Sampler(const Sampler&) = delete;
  Sampler& operator=(const Sampler&) = delete;

  unsigned gl_sampler() const { return sampler_; }

 private:
  Sampler() = default;
  unsigned sampler_ = 0;
};

}  // namespace gpu
