#pragma once
// What a document window keeps of how its map panes are viewed, beside the layout and never
// stored: each map pane's zoom and free view.

#include <cstdint>
#include <map>
#include <optional>

namespace tavio {

// A map pane's view while the user zooms or pans it. A pane without an entry behaves as one
// with the defaults: tracking its boats at zoom 1.
struct MapPaneView {
  struct FreeView {
    double centre_x = 0;
    double centre_y = 0;
    double scale = 0;
    bool operator==(const FreeView&) const = default;
  };
  // Set while the view is free: drawn instead of tracking the boats.
  std::optional<FreeView> free_view;
  // A zoom factor still to apply; the map pane applies it on its next frame and returns it to 1.
  double pending_zoom = 1.0;
  // Multiplier of the fitted scale while tracking; kept within [1/64, 64] where it is used.
  double tracking_zoom = 1.0;
  // Asks the map pane to turn the view it shows into a free view on its next frame.
  bool freeze_requested = false;

  bool operator==(const MapPaneView&) const = default;
};

using MapPaneViews = std::map<std::uint64_t, MapPaneView>;

}  // namespace tavio
