#pragma once
// Two small rules of the panes: a boat's current leg number and a media pane's zoom bounds.

#include <cstdint>
#include <optional>

namespace present {

// The Leg channel's value when it is a whole number of at least 1; otherwise leg 1 from five
// minutes before the gun to one minute after it, and none outside that window.
std::optional<std::uint64_t> leg_number_at(double t, double gun, std::optional<double> leg_value);

// Zoom factors stay within [1/64, 64]; zero, negative and non-finite factors become 1.
double clamp_media_zoom(double factor);

}  // namespace present
