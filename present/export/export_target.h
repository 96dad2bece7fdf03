#pragma once
// Where the compose pass draws: the target lends a texture for each frame and takes the drawn
// frame back to store it (an MP4 file, or memory for a photo).

#include <cstdint>
#include <memory>
#include <optional>

#include "base/result.h"
#include "gpu/device.h"
#include "gpu/texture.h"

namespace present {

// The texture lent for one frame; `write_frame` takes it back.
struct TargetView {
  std::shared_ptr<gpu::Texture> texture;
};

class ExportTarget {
 public:
  virtual ~ExportTarget() = default;
  // The texture to draw the next frame into.
  virtual base::Result<TargetView> target_view(gpu::Device& device) = 0;
  // Stores frame `index` (from 0, ascending) drawn into `view`.
  virtual base::Status write_frame(gpu::Device& device, TargetView view, std::uint64_t index) = 0;
  // Completes the output; the target is spent afterwards.
  virtual base::Status finish() = 0;
  // Whether frames are encoded in hardware; none when the target cannot tell.
  virtual std::optional<bool> hardware() const = 0;
};

}  // namespace present
