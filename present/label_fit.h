#pragma once
// Labels that shrink instead of overflowing, and the order in which channel names are listed.

#include <string_view>

namespace present {

// Measures the width of one line of text (no wrapping) in a font at a size; the GUI toolkit
// provides the real one.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  virtual float text_width(std::string_view text, float size) const = 0;
};

// The largest size, not above `font_size`, at which `text` fits `max_width`, found in at most
// six layouts; a text that fits nowhere gets the floor (`min_size`, or `font_size` when that
// is smaller).
float fit_text_galley(const TextMeasurer& measurer, std::string_view text, float font_size, float max_width,
                      float min_size);

// Whether `a` lists before `b`: by the names' full Unicode lower-case forms, then by the names
// themselves (UTF-8 bytes).
bool channel_name_order(std::string_view a, std::string_view b);

}  // namespace present
