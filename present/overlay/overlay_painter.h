#pragma once
// What the metrics overlay needs of whatever paints it: measuring one line of text, filling a
// rounded rectangle and painting text. The GUI paints through one back-end, the video export
// through another of its own (the GUI toolkit's context belongs to the UI thread), so the
// overlay's layout is written once against this interface.

#include <cstdint>
#include <string_view>

namespace present {

enum class FontFamily : std::uint8_t {
  Proportional,  // the GUI's default text font
  Monospace,     // the GUI's default monospace font
  Overlay,       // Hack Bold, the overlay's own font
};

struct OverlayFont {
  FontFamily family = FontFamily::Proportional;
  float size = 0;  // points

  bool operator==(const OverlayFont&) const = default;
};

// Red, green, blue and alpha with the colour premultiplied by alpha.
struct PaintColour {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;

  bool operator==(const PaintColour&) const = default;
};

enum class TextAnchor : std::uint8_t {
  LeftTop,     // the position is the text's top-left corner
  LeftCentre,  // the position is the middle of the text's left edge
};

class OverlayPainter {
 public:
  virtual ~OverlayPainter() = default;

  // The family the overlay's values and labels are drawn in this frame: `Overlay` once the
  // overlay font is usable, else `Monospace` (a font registered now serves from the next frame).
  virtual FontFamily overlay_family() = 0;
  // Width of `text` laid out on one line, without wrapping.
  virtual float text_width(std::string_view text, const OverlayFont& font) const = 0;
  // Shapes are painted in the order they are added.
  virtual void fill_rect(float x0, float y0, float x1, float y1, std::uint8_t corner_radius, PaintColour colour) = 0;
  virtual void text(float x, float y, TextAnchor anchor, std::string_view text, const OverlayFont& font,
                    PaintColour colour) = 0;
};

}  // namespace present
