#pragma once
// Boat colours are drawn over video and dark backgrounds: a colour too dark to read there is
// lightened towards white just enough to reach a minimum brightness.

#include "present/boat_colours.h"

namespace present {

// The colour unchanged when its luma (0.299 r + 0.587 g + 0.114 b) is at least 90; otherwise
// every component moved towards 255 by the share that brings the luma to 90.
Rgb lift_dark_colour(Rgb colour);

}  // namespace present
