#pragma once
// Which panes of a window a pane-directed key may act on: the fit key only media panes that
// show a flat picture, the map zoom keys map panes, the rotation keys media panes whose source
// is not a 360-degree kind.

#include <cstdint>
#include <string>
#include <vector>

#include "present/layout/layout.h"
#include "present/media_pane/pane_projection.h"

namespace present {

enum class KeyTargetKind : std::uint8_t { Fit = 0, MapZoom = 1, Rotation = 2 };

// A playing media group as the keys see it: its key and what its newest picture is drawn from.
struct KeyTargetSource {
  std::string key;
  ProjectionSource projection;
};

// The panes the key may act on, in the panes' order. A media pane's source is the first of
// `sources` with its key. Fit: panes with a source whose drawn projection is not a sphere.
// Rotation: panes without a source, or whose source's own kind is not a sphere.
std::vector<std::uint64_t> filter_key_target_panes(const std::vector<PaneEntry>& panes, KeyTargetKind kind,
                                                   const std::vector<KeyTargetSource>& sources);

}  // namespace present
