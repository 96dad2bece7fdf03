#pragma once
// How a map pane is viewed, kept by its window beside the layout and never stored: whether the
// view follows the boats or stays where the user put it, and the zoom waiting to be applied.

#include <optional>

namespace present {

// A pane without a record behaves as one with these defaults: tracking its boats at zoom 1.
struct MapViewState {
  struct FreeView {
    double centre_x = 0;
    double centre_y = 0;
    double scale = 0;
    bool operator==(const FreeView&) const = default;
  };
  // Set while the view is free: drawn instead of tracking the boats.
  std::optional<FreeView> free_view;
  // A zoom factor still to apply; the pane applies it on its next frame and returns it to 1.
  double pending_zoom = 1.0;
  // Multiplier of the fitted scale while tracking; kept within [1/64, 64] where it is used.
  double tracking_zoom = 1.0;
  // Asks the pane to turn the view it shows into a free view on its next frame.
  bool freeze_requested = false;

  bool operator==(const MapViewState&) const = default;
};

}  // namespace present
