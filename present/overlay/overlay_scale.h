#pragma once
// How large the metrics overlay is drawn over a picture.

#include <cstdint>

#include "present/app_settings.h"

namespace present {

// A fixed setting gives its factor (1 when it is not a positive number). The automatic one
// grows with pictures taller than 1080 pixels (up to 2) and shrinks when `available_height`
// cannot hold `lines` overlay lines (down to 0.25).
float overlay_scale_for_frame(const OverlayScale& setting, std::uint32_t frame_height, std::uint32_t available_height,
                              std::uint64_t lines);

}  // namespace present
