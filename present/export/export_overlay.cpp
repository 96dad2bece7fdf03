/*
 * Draws the metrics overlay of exported frames. The rows are painted on the CPU into one layer the
 * size of the output, and that layer is cached under the rows and placement it was painted from.
 * It is uploaded to a texture only after it changes, then drawn through a premultiplied-alpha
 * pipeline as a quad that the viewport confines to the layer's rectangle. `draw` goes through
 * `layer`, so the `uploaded_` flag that `layer` clears is what makes `draw` rewrite the texture.
 * `measure` paints at the origin and discards the result, so it never touches the cache.
 */
#include "present/export/export_overlay.h"

#include "gpu/render_pass.h"
#include "gpu/viewport_quad.h"
#include "present/overlay/metrics_overlay.h"

namespace present {
namespace {

// The layer is premultiplied RGBA; the target is BGRA, which the texture formats take care of.
constexpr const char* kLayerFragment = R"(#version 330 core
in vec2 uv;
uniform sampler2D layer;
out vec4 colour;
void main() { colour = texture(layer, uv); }
)";

}  // namespace

// Fails early if the painter or the pipeline cannot be made. The width and height are kept so that
// each layer is rasterised at the full output size.
base::Result<ExportOverlay> ExportOverlay::create(gpu::Device& device, std::uint32_t width, std::uint32_t height) {
  ExportOverlay overlay;
  auto painter = OverlayRasterPainter::create();
  if (!painter) return std::move(painter).take_error();
  overlay.painter_ = std::move(*painter);
  // Texture slot 0 feeds the shader's `layer` sampler. Premultiplied blending matches the layer's
  // premultiplied pixels, so the overlay composites over what the target already holds.
  gpu::PipelineDesc desc{"export-overlay", gpu::kViewportQuadVertex, kLayerFragment, {{0, "layer"}}, {}};
  desc.blend = gpu::Blend::PremultipliedAlpha;
  auto pipeline = gpu::Pipeline::create(device, desc);
  if (!pipeline) return std::move(pipeline).take_error();
  overlay.pipeline_ = std::move(*pipeline);
  // Layer pixels land on output pixels one to one.
  overlay.sampler_ = gpu::Sampler::create(device, gpu::Filter::Nearest);
  overlay.width_ = width;
  overlay.height_ = height;
  return overlay;
}

std::pair<float, float> ExportOverlay::measure(const OverlayPlacement& placement, const std::vector<OverlayRow>& rows) {
  // Drawn at (0, 0), so the returned pair is the size alone, whatever the placement's x and y. The
  // painted content is discarded right away, and the cached layer and its keys stay as they were.
  const auto size = draw_metrics_overlay(*painter_, 0, 0, placement.max_width, placement.scale, rows);
  painter_->discard();
  return size;
}

std::shared_ptr<const OverlayLayer> ExportOverlay::layer(const OverlayPlacement& placement,
                                                         const std::vector<OverlayRow>& rows) {
  // A repaint happens on the first call, when the rows differ or when the placement differs. For
  // example, 100 frames with unchanged values are painted and uploaded once.
  if (!layer_rows_ || *layer_rows_ != rows || layer_placement_ != placement) {
    draw_metrics_overlay(*painter_, placement.x, placement.y, placement.max_width, placement.scale, rows);
    // The raster covers the whole output, so the layer's own x, y, width and height place it
    // within the target.
    OverlayLayer painted = painter_->rasterise(static_cast<int>(width_), static_cast<int>(height_));
    // An empty raster is stored as null, meaning nothing shows. A new shared object replaces the
    // old one instead of overwriting it, so a stored frame that still holds the previous layer
    // keeps it unchanged.
    layer_ = painted.empty() ? nullptr : std::make_shared<const OverlayLayer>(std::move(painted));
    layer_rows_ = rows;
    layer_placement_ = placement;
    // The texture now lags the cache, and the next `draw` rewrites it.
    uploaded_ = false;
  }
  return layer_;
}

base::Status ExportOverlay::draw(gpu::Device& device, gpu::Texture& target, const OverlayPlacement& placement,
                                 const std::vector<OverlayRow>& rows) {
  const std::shared_ptr<const OverlayLayer> shown = layer(placement, rows);
  // With nothing to show, this returns success without beginning a pass, and the target is
  // untouched.
  if (!shown) return {};
  const auto lw = static_cast<std::uint32_t>(shown->width);
  const auto lh = static_cast<std::uint32_t>(shown->height);
  if (!uploaded_) {
    // The texture is recreated only when the layer's size changes; otherwise the same texture is
    // overwritten.
    if (!layer_texture_ || layer_texture_->width() != lw || layer_texture_->height() != lh) {
      auto made = gpu::Texture::create(device, {"export-overlay-layer", lw, lh, gpu::TextureFormat::RGBA8, false});
      if (!made) return std::move(made).take_error();
      layer_texture_ = std::move(*made);
    }
    // The row stride is the width times 4 bytes of RGBA8. On a failed write `uploaded_` stays
    // false, so the next draw tries again.
    if (auto written = layer_texture_->write(shown->rgba, std::size_t{lw} * 4); !written) return written;
    uploaded_ = true;
  }
  auto pass = gpu::RenderPass::begin(device, target, std::nullopt);
  if (!pass) return std::move(pass).take_error();
  // The viewport covers just the layer's rectangle, so the quad spans it exactly. With the nearest
  // sampler, each layer pixel lands on one output pixel.
  pass->set_viewport(static_cast<float>(shown->x), static_cast<float>(shown->y), static_cast<float>(lw),
                     static_cast<float>(lh));
  pass->set_pipeline(*pipeline_);
  if (auto bound = pass->set_bind_group({{{0, layer_texture_}}, {}, sampler_}); !bound) return bound;
  // Four vertices draw the viewport quad.
  return pass->draw(4);
}

}  // namespace present
