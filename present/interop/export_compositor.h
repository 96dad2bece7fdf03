#pragma once
// The compositor of an export: the compositor shader on a device of its own (an export job's
// thread, or a photo export's), drawing into 8-bit BGRA targets that are read back and encoded.

#include <memory>

#include "base/result.h"
#include "gpu/buffer.h"
#include "gpu/device.h"
#include "gpu/pipeline.h"
#include "gpu/render_pass.h"
#include "gpu/sampler.h"
#include "present/interop/compositor_pipeline.h"
#include "present/interop/frame_importer.h"
#include "present/interop/frame_planes.h"
#include "present/interop/pane_uniform.h"

namespace present {

struct ExportCompositor {
  std::shared_ptr<gpu::Buffer> uniform;  // "export-pane-uniform", one PaneUniform
  std::shared_ptr<FrameImporter> importer;
  std::shared_ptr<gpu::Device> device;   // device and queue at once
  std::shared_ptr<CompositorPipeline> pipeline;  // "export-compositor"
  gpu::BindGroupLayout layout;              // "export-pane"
  std::shared_ptr<gpu::Sampler> sampler;
  DummyPlanes dummy;

  // Draws one pane into `pass` at `viewport` (pixels from the target's top-left corner): writes
  // `uniform` into the uniform buffer and draws the quad with the planes; `second` are the
  // second track's planes, the dummy ones when absent.
  base::Status draw_pane(gpu::RenderPass& pass, const PlaneViews& planes, const PlaneViews* second,
                         const PaneUniform& pane, float x, float y, float width, float height) const;
};

// The device of an export job with its compositor; dropped on the thread that made it.
struct ExportGpu {
  std::shared_ptr<gpu::Device> device;
  ExportCompositor compositor;
};

// Opens a surfaceless device on the calling thread and builds the compositor on it. Fails with
// "export: no GPU adapter: {}" when there is nothing to draw with, "export: device: {}" when no
// context can be made on it.
base::Result<ExportGpu> create_export_gpu();

// The compositor on `device` (current on the calling thread).
base::Result<ExportCompositor> build_compositor_pipeline(std::shared_ptr<gpu::Device> device);

}  // namespace present
