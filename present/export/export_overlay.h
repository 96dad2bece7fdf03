#pragma once
// The metrics overlay of an exported frame: laid out by the overlay's own layout, painted on the
// CPU into one premultiplied layer, uploaded and drawn over the composited picture as one quad
// in the "export-overlay" pass.

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/result.h"
#include "gpu/device.h"
#include "gpu/pipeline.h"
#include "gpu/sampler.h"
#include "gpu/texture.h"
#include "present/export/compose_layout.h"
#include "present/export/overlay_raster.h"
#include "present/overlay/overlay_row.h"

namespace present {

class ExportOverlay {
 public:
  // For a `width` × `height` output on `device` (current on the calling thread).
  static base::Result<ExportOverlay> create(gpu::Device& device, std::uint32_t width, std::uint32_t height);

  // The size the rows take at (0, 0) with this placement's width and scale; nothing is drawn.
  std::pair<float, float> measure(const OverlayPlacement& placement, const std::vector<OverlayRow>& rows);
  // Paints the rows at the placement over what `target` holds.
  base::Status draw(gpu::Device& device, gpu::Texture& target, const OverlayPlacement& placement,
                    const std::vector<OverlayRow>& rows);
  // The layer of the rows at the placement, painted on the CPU (none when nothing shows), for a
  // frame stored without drawing. It stays as it is while it is shared.
  std::shared_ptr<const OverlayLayer> layer(const OverlayPlacement& placement, const std::vector<OverlayRow>& rows);

 private:
  ExportOverlay() = default;

  std::unique_ptr<OverlayRasterPainter> painter_;
  std::shared_ptr<gpu::Pipeline> pipeline_;
  std::shared_ptr<gpu::Sampler> sampler_;
  std::shared_ptr<gpu::Texture> layer_texture_;  // "export-overlay-layer", replaced when the layer's size changes
  // What the layer holds: values change far less often than frames, so an unchanged overlay is
  // neither painted nor uploaded again.
  std::optional<std::vector<OverlayRow>> layer_rows_;
  OverlayPlacement layer_placement_;
  std::shared_ptr<const OverlayLayer> layer_;  // none when nothing shows
  bool uploaded_ = false;                      // the texture holds `layer_`
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
};

}  // namespace present
