#pragma once
// The overlay's own font, Hack Bold, carried inside the executable so that exported videos
// look the same on every machine. The GUI and the video export register it with their own
// font systems under one family name.

#include <cstdint>
#include <span>
#include <string_view>

namespace present {

inline constexpr std::string_view kOverlayFontFamilyName = "orvan-hack-bold";

// The TrueType file's bytes.
std::span<const std::uint8_t> overlay_font_data();

}  // namespace present
