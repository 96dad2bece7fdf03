#pragma once
// Small value records of a pane: its 360-degree view and its time windows around the playhead.

#include <cstdint>
#include <string>

#include "present/layout/pane_options.h"

namespace present {

struct View360 {
  float yaw = 0.0f;    // degrees, kept in [0, 360)
  float pitch = 0.0f;  // degrees, kept in [-90, 90]
  float fov = 90.0f;   // degrees, kept in [30, 120]
  HorizonMode horizon = HorizonMode::Unset;

  // Turns the view: yaw wrapped into [0, 360), pitch clamped to [-90, 90].
  void orbit(float dx, float dy);
  // Multiplies the field of view, clamped to [30, 120].
  void zoom(float factor);

  bool operator==(const View360&) const = default;
};

struct TimeWindow {
  double before_secs = 0.0;
  double after_secs = 0.0;

  // Whole seconds in [0, 86400] on each side (non-finite or non-positive sides become 0),
  // never empty: when both sides are 0 the window is one second before the playhead.
  static TimeWindow sanitized(double before, double after);

  bool operator==(const TimeWindow&) const = default;
};

enum class WindowSide : std::uint8_t { Before, After };

// Whether the window with one side replaced by `value` is already sanitized, that is whether
// a preset length applies to that side as it stands.
bool time_window_accepts_side(double before, double after, WindowSide side, double value);

// A window length for menus: "0", "45s" (below two minutes), "2m", "2m30s".
std::string format_window_length(double seconds);

}  // namespace present
