#pragma once
// Application-wide settings shared by the panes, the overlay and every export: the overlay's
// size, how a metric's value at the playhead is derived, and the boats' default colours.

#include <optional>
#include <variant>

#include "present/boat_colours.h"
#include "present/sampling/value_sampling.h"

namespace present {

// The overlay follows the pane's size, or is drawn at a fixed factor.
struct OverlayScale {
  struct Auto {
    bool operator==(const Auto&) const = default;
  };
  struct Fixed {
    float factor = 1.0f;
    bool operator==(const Fixed&) const = default;
  };
  std::variant<Auto, Fixed> value;

  static OverlayScale automatic() { return OverlayScale{Auto{}}; }
  static OverlayScale fixed(float factor) { return OverlayScale{Fixed{factor}}; }
  bool is_auto() const { return std::holds_alternative<Auto>(value); }
  // The stored factor of a fixed scale.
  std::optional<float> fixed_factor() const {
    if (const auto* f = std::get_if<Fixed>(&value)) return f->factor;
    return std::nullopt;
  }

  bool operator==(const OverlayScale&) const = default;
};

struct AppSettings {
  OverlayScale overlay_scale = OverlayScale::automatic();
  ValueSampling value_sampling = ValueSampling::interpolated();
  BoatPalette boat_colors;

  bool operator==(const AppSettings&) const = default;
};

}  // namespace present
