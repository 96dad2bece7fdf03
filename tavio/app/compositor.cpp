/*
 * Manages the compositor's shared GPU state in the resource store. Installation adds a linear
 * sampler, and pruning drops per-pane entries whose pane is no longer live. Each pane's callback
 * writes its uniform in prepare and draws with its bind group in paint; any missing piece makes
 * that step skip quietly.
 */
#include "tavio/app/compositor.h"

#include <algorithm>

#include "base/log.h"

namespace tavio {

void install_compositor(gpu::Device& device, platform::ResourceStore& store) {
  CompositorResources resources;
  // Only the sampler is made here; the pipeline and the per-pane entries are not created here.
  resources.sampler = gpu::Sampler::create(device, gpu::Filter::Linear);
  store.insert(std::move(resources));
}

void prune_compositor_panes(platform::ResourceStore& store, const std::vector<std::uint64_t>& live) {
  auto* resources = store.get<CompositorResources>();
  if (resources == nullptr) return;
  // live must be sorted ascending for binary_search; e.g. live {3, 7} with entries 3, 5 and 7
  // erases 5.
  std::erase_if(resources->panes,
                [&](const auto& entry) { return !std::binary_search(live.begin(), live.end(), entry.first); });
}

void CompositorCallback::prepare(gpu::Device&, platform::ResourceStore& resources) {
  auto* compositor = resources.get<CompositorResources>();
  if (compositor == nullptr) return;
  auto it = compositor->panes.find(pane_);
  if (it == compositor->panes.end() || !it->second.uniform) return;
  // The uniform is written at offset 0; a failed write is logged and paint still runs with
  // whatever the buffer held.
  if (auto status = it->second.uniform->write(0, uniform_); !status) base::log("tavio", "{}", status.error());
}

void CompositorCallback::paint(gpu::RenderPass& pass, const platform::PaintInfo&, platform::ResourceStore& resources) {
  auto* compositor = resources.get<CompositorResources>();
  // Without a pipeline nothing is drawn, even for panes that have a bind group.
  if (compositor == nullptr || !compositor->pipeline) return;
  auto it = compositor->panes.find(pane_);
  if (it == compositor->panes.end() || !it->second.bind_group) return;
  pass.set_pipeline(*compositor->pipeline);
  // A failed bind skips the draw for this pane.
  if (!pass.set_bind_group(*it->second.bind_group)) return;
  // The shader makes the quad from the vertex index and the uniform's rectangle.
  (void)pass.draw(4, 1);
}

}  // namespace tavio
