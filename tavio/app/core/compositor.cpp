/*
 * Creates a window's compositor objects in its resource store, hands out per-pane uniform entries
 * on demand, and prunes entries of panes no longer live. It also implements the paint callback,
 * which uploads a pane's uniform in prepare and draws its quad in paint. Panes are keyed by a
 * 64-bit id, and an entry draws only once its bind_group has been set.
 */
#include "tavio/app/core/compositor.h"

#include <algorithm>

#include "base/log.h"
#include "present/interop/compositor_pipeline.h"

namespace tavio {

base::Status install_compositor(gpu::Device& device, platform::ResourceStore& store) {
  CompositorResources resources;
  // The layout is built first because the pipeline is created against it.
  resources.bind_group_layout = present::compositor_bind_group_layout(device, "tavio-pane");
  auto pipeline = present::CompositorPipeline::create(device, "tavio-compositor", resources.bind_group_layout);
  if (!pipeline) return std::move(pipeline).take_error();
  resources.pipeline = std::move(*pipeline);
  resources.sampler = present::create_compositor_sampler(device);
  auto dummy = present::create_dummy_planes(device);
  if (!dummy) return std::move(dummy).take_error();
  resources.dummy = std::move(*dummy);
  // Every failing step returns before this point, so a failed install leaves the store as it was.
  store.insert(std::move(resources));
  return {};
}

PaneGpu* leaf_uniform_buffer(CompositorResources& resources, std::uint64_t pane, gpu::Device& device) {
  auto found = resources.panes.find(pane);
  if (found != resources.panes.end()) return &found->second;
  auto buffer = gpu::Buffer::create_uniform(device, "tavio-leaf-uniform", present::kPaneUniformSize);
  if (!buffer) {
    base::log("tavio", "{}", buffer.error());
    return nullptr;
  }
  // The entry is inserted only after the buffer exists, so a failed attempt leaves no entry and
  // the next call tries again.
  PaneGpu& entry = resources.panes[pane];
  entry.uniform = std::move(*buffer);
  return &entry;
}

void prune_compositor_panes(platform::ResourceStore& store, const std::vector<std::uint64_t>& live) {
  auto* resources = store.get<CompositorResources>();
  if (resources == nullptr) return;
  // binary_search requires `live` to be sorted ascending.
  std::erase_if(resources->panes,
                [&](const auto& entry) { return !std::binary_search(live.begin(), live.end(), entry.first); });
}

void CompositorCallback::prepare(gpu::Device&, platform::ResourceStore& resources) {
  auto* compositor = resources.get<CompositorResources>();
  if (compositor == nullptr) return;
  auto it = compositor->panes.find(pane_);
  // A pane without an entry or buffer is skipped silently; a failed write is only logged.
  if (it == compositor->panes.end() || !it->second.uniform) return;
  if (auto status = it->second.uniform->write(0, uniform_.bytes()); !status) base::log("tavio", "{}", status.error());
}

void CompositorCallback::paint(gpu::RenderPass& pass, const platform::PaintInfo& info,
                               platform::ResourceStore& resources) {
  auto* compositor = resources.get<CompositorResources>();
  // Nothing draws when the compositor was never installed, has no pipeline, or holds no panes.
  if (compositor == nullptr || !compositor->pipeline || compositor->panes.empty()) return;
  auto it = compositor->panes.find(pane_);
  if (it == compositor->panes.end() || !it->second.bind_group) return;
  pass.set_viewport(info.viewport_x, info.viewport_y, info.viewport_width, info.viewport_height);
  // The shader makes the quad from the vertex index and the uniform's rectangle.
  (void)compositor->pipeline->draw(pass, uniform_, *it->second.bind_group);
}

}  // namespace tavio
