/*
 * Shrinks a label's font size until the measurer reports that the text fits, and orders channel
 * names case-insensitively with a byte-wise tie-break.
 */
#include "present/label_fit.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/unicode_case.h"

namespace present {
namespace {

constexpr int kMaxLayouts = 6;

}  // namespace

float fit_text_galley(const TextMeasurer& measurer, std::string_view text, float font_size, float max_width,
                      float min_size) {
  // Empty text, or a width that is not a finite positive number, keeps the requested size without
  // measuring.
  if (text.empty() || !(max_width > 0) || !std::isfinite(max_width)) return font_size;
  const float floor = min_size < font_size ? min_size : font_size;
  float size = font_size;
  for (int layouts = 0; layouts < kMaxLayouts; ++layouts) {
    float width = measurer.text_width(text, size);
    if (width <= max_width) return size;
    // Scales by the overshoot: size 20 measuring 160 against a maximum of 100 gives 12.5. Each
    // step is at least 0.25 below the current size and never goes below the floor.
    float next = max_width * size / std::max(width, 0.001f);
    next = std::max(std::min(next, size - 0.25f), floor);
    if (!(next < size)) break;
    size = next;
  }
  return floor;
}

bool channel_name_order(std::string_view a, std::string_view b) {
  // std::string compares as unsigned bytes (char_traits<char>::compare uses memcmp).
  std::string la = base::unicode_lower(a);
  std::string lb = base::unicode_lower(b);
  int c = la.compare(lb);
  if (c != 0) return c < 0;
  // Names that are equal once lowered still get a fixed order: "Alpha" sorts before "alpha"
  // because 'A' is the smaller byte.
  return a.compare(b) < 0;
}

}  // namespace present
