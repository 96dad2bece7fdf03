#pragma once
// A 360-degree pane's view moved by the pointer: a drag turns it, the wheel and a pinch zoom
// it, a double click recentres it. Which input changed the view and which must be saved at
// once decides how the window records its layout.

#include "present/layout/view_values.h"

namespace present {

// One frame's pointer input over the pane's body.
struct View360Input {
  bool double_clicked = false;  // with the primary button
  bool dragging = false;
  float drag_dx = 0.0f;  // this frame's drag movement, points
  float drag_dy = 0.0f;
  bool drag_stopped = false;
  float scroll = 0.0f;  // vertical scroll delta in points, 0 unless hovered; up is positive
  float zoom = 1.0f;    // the pinch's zoom factor, 1 without one
  float body_height = 0.0f;
};

struct View360Change {
  bool changed = false;  // the view moved: repaint and record the layout
  bool commit = false;   // save the layout now

  bool operator==(const View360Change&) const = default;
};

// Scroll points per wheel notch.
inline constexpr float kScrollPerNotch = 50.0f;

// A drag across the whole body height turns the view by one field of view; scrolling up and
// spreading two fingers narrow the field of view.
View360Change apply_view360_input(View360& view, const View360Input& input);

}  // namespace present
