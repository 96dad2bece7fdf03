#pragma once
// Each document window's compositor: the GPU objects with which video panes draw their
// picture as one textured quad inside the window's GUI pass, through a paint callback.

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "gpu/buffer.h"
#include "gpu/pipeline.h"
#include "gpu/render_pass.h"
#include "gpu/sampler.h"
#include "present/interop/compositor_pipeline.h"
#include "present/interop/frame_planes.h"
#include "present/interop/pane_uniform.h"
#include "tavio/platform/gui_window.h"

namespace tavio {

// The GPU entry of one video pane: its uniform buffer and, once it has a frame, what it
// draws with.
struct PaneGpu {
  std::shared_ptr<gpu::Buffer> uniform;
  std::optional<gpu::BindGroup> bind_group;
};

// Kept in the window's GUI renderer store (one per window).
struct CompositorResources {
  std::shared_ptr<present::CompositorPipeline> pipeline;  // "tavio-compositor"
  gpu::BindGroupLayout bind_group_layout;   // "tavio-pane"
  std::shared_ptr<gpu::Sampler> sampler;
  present::DummyPlanes dummy;               // the second track of single-track panes
  std::unordered_map<std::uint64_t, PaneGpu> panes;
};

// The pane's entry: the existing one, else a new one whose uniform buffer
// ("tavio-leaf-uniform", one PaneUniform) is made now and which has no bind group yet. Null
// when the buffer cannot be made (logged).
PaneGpu* leaf_uniform_buffer(CompositorResources& resources, std::uint64_t pane, gpu::Device& device);

// Builds the window's compositor objects into its renderer's store (replacing earlier ones);
// fails when the pipeline cannot be built.
base::Status install_compositor(gpu::Device& device, platform::ResourceStore& store);

// Removes the entries of panes that are not in `live` (sorted ascending).
void prune_compositor_panes(platform::ResourceStore& store, const std::vector<std::uint64_t>& live);

// One pane's picture for one frame.
class CompositorCallback final : public platform::PaintCallback {
 public:
  CompositorCallback(const present::PaneUniform& uniform, std::uint64_t pane) : uniform_(uniform), pane_(pane) {}

  // Writes the uniform into the pane's buffer, when the pane has an entry.
  void prepare(gpu::Device& device, platform::ResourceStore& resources) override;
  // Draws the quad when the pane has an entry with a bind group; nothing otherwise.
  void paint(gpu::RenderPass& pass, const platform::PaintInfo& info, platform::ResourceStore& resources) override;

 private:
  present::PaneUniform uniform_;
  std::uint64_t pane_;
};

}  // namespace tavio
