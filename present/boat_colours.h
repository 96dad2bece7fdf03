#pragma once
// Every boat is drawn in one colour everywhere: its own document colour when valid, else the
// user's colour for its selection slot, else a built-in colour. Colours are RGB packed with
// red in the lowest byte; colour texts are "#rrggbb".

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace present {

using Rgb = std::uint32_t;

constexpr Rgb pack_rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<Rgb>(r) | (static_cast<Rgb>(g) << 8) | (static_cast<Rgb>(b) << 16);
}
constexpr std::uint8_t red_of(Rgb c) { return c & 0xff; }
constexpr std::uint8_t green_of(Rgb c) { return (c >> 8) & 0xff; }
constexpr std::uint8_t blue_of(Rgb c) { return (c >> 16) & 0xff; }

inline constexpr std::array<Rgb, 8> DEFAULT_BOAT_COLOURS{
    pack_rgb(0xF2, 0xF5, 0x18), pack_rgb(0x3C, 0xF5, 0x18), pack_rgb(0xFF, 0x00, 0x00), pack_rgb(0x4F, 0x9D, 0xFF),
    pack_rgb(0xFF, 0x6D, 0x3F), pack_rgb(0xE8, 0x54, 0xC8), pack_rgb(0x35, 0xD4, 0xD4), pack_rgb(0xB2, 0x8D, 0xFF),
};

// Blanks around, any number of leading "#", then exactly six hexadecimal digits.
std::optional<Rgb> parse_hex_colour(std::string_view text);
std::optional<Rgb> parse_optional_colour(const std::optional<std::string>& text);

// The user's colours of the primary, second and third selected boats.
struct BoatPalette {
  std::array<std::optional<std::string>, 3> slots;

  Rgb colour(std::size_t slot) const;
  // Stores "#rrggbb" in lower case, or clears the slot; slots above 2 are ignored.
  void set_slot(std::size_t slot, std::optional<Rgb> colour);

  bool operator==(const BoatPalette&) const = default;
};

Rgb boat_display_colour(const std::optional<std::string>& own_colour, std::size_t slot, const BoatPalette& palette);

}  // namespace present
