#pragma once
// What a document window keeps of how its map panes are viewed, beside the layout and never
// stored: each map pane's zoom and free view.

#include <cstdint>
#include <map>

#include "present/map/map_view_state.h"

namespace tavio {

using MapPaneView = present::MapViewState;
using MapPaneViews = std::map<std::uint64_t, MapPaneView>;

}  // namespace tavio
