#pragma once
// Kept ribbons drawn by the GPU. Each kept mesh is uploaded once into a vertex buffer, then drawn
// every frame through a paint callback, at its place among the pane's shapes: the rigid motion
// since the mesh's view (turn, anchor growth and shift, as `RibbonPlacement` says) is a uniform,
// so a frame that only pans or turns the map copies no vertex. The mesh's colours are
// premultiplied, and so is the blend.

#include <imgui.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gpu/device.h"
#include "present/layout/geometry.h"
#include "present/map/kept_ribbon.h"
#include "present/map/playhead_vertex.h"
#include "tavio/platform/gui_window.h"

namespace tavio {

// Uploads `kept` for this pane's boat unless its GPU copy is that very mesh, then adds a paint
// callback over `body` that draws it under `placement`, less the stretch a splice replaces (the
// caller adds the splice itself, `add_ribbon_splice`). False when the window cannot draw
// ribbons on the GPU (the ribbon pipeline or a buffer could not be made; logged once): the caller
// then draws the ribbon through the toolkit.
bool add_kept_ribbon_gpu(gpu::Device& device, platform::GuiWindow& gui, ImDrawList& list, std::uint64_t pane,
                         const std::string& boat, const present::Rect& body, const present::KeptRibbon& kept,
                         const present::RibbonPlacement& placement, const present::PlayheadSplice* splice = nullptr);

// Drops the GPU copies of this pane's ribbons that its cache no longer keeps.
void prune_ribbon_gpu(platform::GuiWindow& gui, std::uint64_t pane,
                      const std::map<std::string, std::optional<present::KeptRibbon>>& kept);
// Drops the GPU copies of every pane not in `live` (sorted).
void prune_ribbon_gpu_panes(platform::GuiWindow& gui, const std::vector<std::uint64_t>& live);

}  // namespace tavio
