/*
 * Mixes each colour channel toward a mid grey of 85 and gives each leg kind its fill colour, mix
 * amount and arrow. Plain legs, like any kind without its own case, fall back to the grey style
 * with no arrow.
 */
#include "present/timeline/timeline_colours.h"

#include <cmath>
#include <cstdint>

#include "present/clamp.h"

namespace present {
namespace {

constexpr double kGrey = 85;

std::uint8_t mix_channel(std::uint8_t c, double f) {
  const double v = std::round(static_cast<double>(c) * f + kGrey * (1 - f));
  // A NaN f makes v NaN, which fails v == v and gives 0 instead of reaching the cast.
  if (!(v == v)) return 0;
  return static_cast<std::uint8_t>(clamp_between(v, 0.0, 255.0));
}

}  // namespace

Rgb blend_toward_grey(Rgb colour, double f) {
  return pack_rgb(mix_channel(red_of(colour), f), mix_channel(green_of(colour), f), mix_channel(blue_of(colour), f));
}

LegStyle leg_style(LegKind kind) {
  switch (kind) {
    case LegKind::Upwind:
      return {pack_rgb(76, 76, 255), 0.3, LegArrow::Up};
    case LegKind::Downwind:
      return {pack_rgb(255, 127, 0), 0.3, LegArrow::Down};
    case LegKind::Reach:
      return {pack_rgb(142, 92, 48), 0.5, LegArrow::Right};
    case LegKind::Leg:
      break;
  }
  return {pack_rgb(140, 140, 140), 0.5, LegArrow::None};
}

}  // namespace present
