#pragma once
// The timeline's fills: colours mixed toward a mid grey, and the look of each kind of leg.

#include "present/boat_colours.h"
#include "present/timeline/timeline_model.h"

namespace present {

// Each channel becomes c × f + 85 × (1 − f), to the nearest integer (halves away from zero),
// clamped to 0..255. Worked in 64-bit floats: 32-bit ones round 59.4999… up to 60.
Rgb blend_toward_grey(Rgb colour, double f);

enum class LegArrow { None, Up, Down, Right };

struct LegStyle {
  Rgb colour;
  double mix;
  LegArrow arrow;
};

LegStyle leg_style(LegKind kind);

}  // namespace present
