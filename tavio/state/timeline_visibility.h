#pragma once
// The state of a window's timeline area, kept in the stored state of each window.

#include <cstdint>

namespace tavio {

enum class TimelineVisibility : std::uint8_t { Hidden, Collapsed, Full };

}  // namespace tavio
