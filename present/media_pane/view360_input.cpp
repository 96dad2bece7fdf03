/*
 * Applies one frame's pointer input to a 360 view. A double click resets it; otherwise a drag
 * orbits it. A scroll or pinch then zooms it on top of either.
 */
#include "present/media_pane/view360_input.h"

#include <algorithm>
#include <cmath>

namespace present {

View360Change apply_view360_input(View360& view, const View360Input& input) {
  View360Change change;
  change.commit = input.drag_stopped;
  if (input.double_clicked) {
    view.yaw = 0.0f;
    view.pitch = 0.0f;
    view.fov = 90.0f;
    change.changed = change.commit = true;
  } else if (input.dragging) {
    const float k = view.fov / std::max(input.body_height, 1.0f);
    view.orbit(input.drag_dx * k, input.drag_dy * k);
    change.changed = input.drag_dx != 0.0f || input.drag_dy != 0.0f;
  }
  if (input.zoom != 1.0f || input.scroll != 0.0f) {
    // One wheel notch up (50 points) gives exp(-0.25) ≈ 0.78, and a pinch factor of 2 halves that
    // again.
    view.zoom(std::exp(-0.005f * input.scroll) / input.zoom);
    change.changed = change.commit = true;
  }
  return change;
}

}  // namespace present
