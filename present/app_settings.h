#pragma once
// Application-wide settings shared by the panes, the overlay and every export: the overlay's
// size, how a metric's value at the playhead is derived, and the boats' default colours.

#include <array>
#include <optional>
#include <string>
#include <variant>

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

// How a metric's value at the playhead is derived from the samples: between the samples
// either side, as the mean over a window before the playhead, or the last sample held.
struct ValueSampling {
  struct Interpolated {
    bool operator==(const Interpolated&) const = default;
  };
  struct Damped {
    double secs = 3.0;  // length of the moving-average window before the playhead
    bool operator==(const Damped&) const = default;
  };
  struct Last {
    bool operator==(const Last&) const = default;
  };
  std::variant<Interpolated, Damped, Last> value;

  static ValueSampling interpolated() { return ValueSampling{Interpolated{}}; }
  static ValueSampling damped(double secs) { return ValueSampling{Damped{secs}}; }
  static ValueSampling last() { return ValueSampling{Last{}}; }

  // A damped window that is not finite or not positive becomes 3 s; any other is kept within
  // [0.1, 3600] s. The other kinds are returned as they are.
  static ValueSampling sanitized(const ValueSampling& sampling);

  bool operator==(const ValueSampling&) const = default;
};

// The default colours of the first three selection slots; an empty slot, or a text that is no
// colour, leaves the slot to its built-in colour.
struct BoatPalette {
  std::array<std::optional<std::string>, 3> slots;

  bool operator==(const BoatPalette&) const = default;
};

struct AppSettings {
  OverlayScale overlay_scale = OverlayScale::automatic();
  ValueSampling value_sampling = ValueSampling::interpolated();
  BoatPalette boat_colors;

  bool operator==(const AppSettings&) const = default;
};

}  // namespace present
