#pragma once
// What the menu bar looks like in a picture of a window (a capture, a screenshot).

#include <array>
#include <cstdint>

#include "tavio/app/tests/support/gui_render.h"

namespace tavio::testing {

// The bar's fill, the dark style's menu-bar colour.
inline constexpr std::array<std::uint8_t, 3> kMenuBarFill{36, 36, 36};

// The words lit in the top `bar_height` rows: runs of columns with pixels brighter than 128,
// apart by more than a letter's gap.
inline int lit_words_in_top_rows(const PpmImage& image, std::uint32_t bar_height) {
  int words = 0;
  int gap = 1000;
  for (std::uint32_t x = 0; x < image.width; ++x) {
    bool column = false;
    for (std::uint32_t y = 0; y < bar_height && y < image.height && !column; ++y) {
      const std::uint8_t* p = image.at(x, y);
      column = p[0] > 128 && p[1] > 128 && p[2] > 128;
    }
    if (column && gap > 4) ++words;
    gap = column ? 0 : gap + 1;
  }
  return words;
}

// The bar's fill from edge to edge on the first and last of the top `bar_height` rows.
inline bool menu_bar_fills_top_rows(const PpmImage& image, std::uint32_t bar_height) {
  if (image.height < bar_height || image.width == 0 || image.rgb.size() != std::size_t{image.width} * image.height * 3) {
    return false;
  }
  for (std::uint32_t y : {0u, bar_height - 1}) {
    for (std::uint32_t x : {0u, image.width / 2, image.width - 1}) {
      const std::uint8_t* p = image.at(x, y);
      if (p[0] != kMenuBarFill[0] || p[1] != kMenuBarFill[1] || p[2] != kMenuBarFill[2]) return false;
    }
  }
  return true;
}

}  // namespace tavio::testing
