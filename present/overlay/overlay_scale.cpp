/*
 * Picks the overlay's drawing scale: a fixed setting's factor is used as it is, otherwise an
 * automatic factor is worked out from the picture's height and the room the overlay's lines need.
 */
#include "present/overlay/overlay_scale.h"

#include <algorithm>
#include <cmath>

#include "present/overlay/metrics_overlay.h"

namespace present {
namespace {

constexpr float kMinScale = 0.25f;
constexpr float kMaxScale = 2.0f;
constexpr float kReferenceHeight = 1080.0f;
// Header and padding of the overlay at scale 1.
constexpr float kBlockBase = kOverlayHeaderHeight + 2 * kOverlayPadding;

}  // namespace

float overlay_scale_for_frame(const OverlayScale& setting, std::uint32_t frame_height, std::uint32_t available_height,
                              std::uint64_t lines) {
  if (std::optional<float> factor = setting.fixed_factor()) {
    return std::isfinite(*factor) && *factor > 0 ? *factor : 1.0f;
  }
  // The height the lines need at scale 1. With no lines it is 1 point, and the floor of 1 keeps
  // the divisor positive.
  const float block = lines == 0 ? 1.0f : std::max(static_cast<float>(lines) * kOverlayCellPitch + kBlockBase, 1.0f);
  // A 2160-pixel picture gives 2. Any picture 1080 pixels or shorter gives 1, so this term never
  // shrinks the overlay.
  const float grown = std::max(static_cast<float>(frame_height) / kReferenceHeight, 1.0f);
  // The smaller of fitting and growing wins, then it is held in [0.25, 2].
  return std::clamp(std::min(static_cast<float>(available_height) / block, grown), kMinScale, kMaxScale);
}

}  // namespace present
