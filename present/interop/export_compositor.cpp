/*
 * Builds the export compositor on a surfaceless device and draws panes with it. create_export_gpu
 * opens the display and the device, then build_compositor_pipeline fills an ExportCompositor from
 * that device. draw_pane is called once per pane inside a caller's render pass. Every pane shares
 * the one uniform buffer and the dummy planes made here, so each draw rewrites the buffer before
 * it binds.
 */
#include "present/interop/export_compositor.h"

#include <fmt/format.h>

#include "present/interop/compositor_pipeline.h"

namespace present {

base::Status ExportCompositor::draw_pane(gpu::RenderPass& pass, const PlaneViews& planes, const PlaneViews* second,
                                         const PaneUniform& pane, float x, float y, float width,
                                         float height) const {
  // A failed write returns before the viewport changes or anything is drawn.
  if (auto status = uniform->write(0, pane.bytes()); !status) return status;
  // A new bind group is made on every call. Without a second track the dummy 1 × 1 planes fill
  // those slots, so every binding of the layout is always supplied.
  const gpu::BindGroup group = create_pane_bind_group(*device, layout, planes,
                                                      second != nullptr ? *second : make_plane_views(dummy), sampler,
                                                      uniform);
  pass.set_viewport(x, y, width, height);
  return pipeline->draw(pass, pane, group);
}

base::Result<ExportGpu> create_export_gpu() {
  auto display = gpu::open_surfaceless_display();
  if (!display) return base::make_error(fmt::format("export: no GPU adapter: {}", display.error()));
  auto device = gpu::create_surfaceless_device(*display);
  if (!device) return base::make_error(fmt::format("export: device: {}", device.error()));
  // 10-bit frames need 16-bit normalised textures, which every OpenGL 3.3 device has.
  warn_if_no_16bit_norm(**device);
  auto compositor = build_compositor_pipeline(*device);
  if (!compositor) return std::move(compositor).take_error();
  return ExportGpu{std::move(*device), std::move(*compositor)};
}

base::Result<ExportCompositor> build_compositor_pipeline(std::shared_ptr<gpu::Device> device) {
  ExportCompositor compositor;
  compositor.importer = make_frame_importer(device);
  // The layout comes before the pipeline, which is created against it. Both are kept so that
  // draw_pane's bind groups match the pipeline.
  compositor.layout = compositor_bind_group_layout(*device, "export-pane");
  auto pipeline = CompositorPipeline::create(*device, "export-compositor", compositor.layout);
  if (!pipeline) return std::move(pipeline).take_error();
  compositor.pipeline = std::move(*pipeline);
  compositor.sampler = create_compositor_sampler(*device);
  auto uniform = gpu::Buffer::create_uniform(*device, "export-pane-uniform", kPaneUniformSize);
  if (!uniform) return std::move(uniform).take_error();
  compositor.uniform = std::move(*uniform);
  auto dummy = create_dummy_planes(*device);
  if (!dummy) return std::move(dummy).take_error();
  compositor.dummy = std::move(*dummy);
  // The device moves in last because every step above still dereferences it. An early return drops
  // the partly built compositor.
  compositor.device = std::move(device);
  return compositor;
}

}  // namespace present
