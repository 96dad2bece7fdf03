/*
 * Parses colour texts into packed RGB and picks each boat's drawing colour from its own colour,
 * the user's palette slot or the built-in list.
 */
#include "present/boat_colours.h"

#include <fmt/format.h>

#include "base/unicode_space.h"

namespace present {
namespace {

std::optional<std::uint8_t> hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

}  // namespace

std::optional<Rgb> parse_hex_colour(std::string_view text) {
  text = base::trim_unicode_white_space(text);
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  // Length is checked after trimming, so "#abc" and eight-digit texts fail.
  if (text.size() != 6) return std::nullopt;
  std::array<std::uint8_t, 3> bytes{};
  for (std::size_t i = 0; i < 3; ++i) {
    std::optional<std::uint8_t> hi = hex_digit(text[2 * i]);
    std::optional<std::uint8_t> lo = hex_digit(text[2 * i + 1]);
    if (!hi || !lo) return std::nullopt;
    // For "#1a2b3c" the bytes are 26, 43 and 60, packed with red in the lowest byte.
    bytes[i] = static_cast<std::uint8_t>(*hi * 16 + *lo);
  }
  return pack_rgb(bytes[0], bytes[1], bytes[2]);
}

std::optional<Rgb> parse_optional_colour(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return parse_hex_colour(*text);
}

Rgb BoatPalette::colour(std::size_t slot) const {
  // Slots wrap over the eight built-in colours, so slot 9 uses k = 1. User colours apply only for
  // k below 3, and a user text that does not parse falls back to the built-in colour.
  std::size_t k = slot % DEFAULT_BOAT_COLOURS.size();
  if (k < slots.size()) {
    if (std::optional<Rgb> c = parse_optional_colour(slots[k])) return *c;
  }
  return DEFAULT_BOAT_COLOURS[k];
}

void BoatPalette::set_slot(std::size_t slot, std::optional<Rgb> colour) {
  if (slot >= slots.size()) return;
  if (!colour) {
    slots[slot].reset();
    return;
  }
  // Each byte is written as two lower-case digits, so pack_rgb(255, 0, 16) is stored as "#ff0010".
  slots[slot] = fmt::format("#{:02x}{:02x}{:02x}", red_of(*colour), green_of(*colour), blue_of(*colour));
}

Rgb boat_display_colour(const std::optional<std::string>& own_colour, std::size_t slot, const BoatPalette& palette) {
  if (std::optional<Rgb> c = parse_optional_colour(own_colour)) return *c;
  return palette.colour(slot);
}

}  // namespace present
