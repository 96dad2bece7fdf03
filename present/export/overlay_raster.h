#pragma once
// The metrics overlay of an exported frame painted on the CPU: the overlay's own font through
// FreeType (glyphs cached per size, text measured by advances), rounded rectangles and text
// rasterised into one premultiplied RGBA8 layer that covers what was painted. Export threads
// cannot use the GUI toolkit (its context is the UI thread's), so this is their painter.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "present/overlay/overlay_painter.h"

namespace present {

// Premultiplied RGBA8 pixels placed at (x, y) in the output, top row first.
struct OverlayLayer {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  bool empty() const { return width <= 0 || height <= 0; }
};

class OverlayRasterPainter final : public OverlayPainter {
 public:
  // Loads the overlay font; every family is drawn in it.
  static base::Result<std::unique_ptr<OverlayRasterPainter>> create();
  ~OverlayRasterPainter() override;

  FontFamily overlay_family() override { return FontFamily::Overlay; }
  float text_width(std::string_view text, const OverlayFont& font) const override;
  void fill_rect(float x0, float y0, float x1, float y1, std::uint8_t corner_radius, PaintColour colour) override;
  void text(float x, float y, TextAnchor anchor, std::string_view text, const OverlayFont& font,
            PaintColour colour) override;

  // Paints the shapes added since the last call, in order, into a layer of their bounds
  // clipped to an output of `width` × `height`, and forgets them.
  OverlayLayer rasterise(int width, int height);
  // Forgets the shapes added since the last call without painting them (a layout measured).
  void discard() { shapes_.clear(); }

 private:
  struct Glyph {
    int left = 0;  // bitmap offset from the pen, pixels
    int top = 0;   // bitmap top above the baseline, pixels
    int width = 0;
    int height = 0;
    float advance = 0;
    std::vector<std::uint8_t> coverage;
  };
  struct Face;  // the FreeType library and face
  struct Shape {
    enum class Kind { Rect, Text } kind = Kind::Rect;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // rectangle, or the text's box
    std::uint8_t radius = 0;
    PaintColour colour;
    std::u32string text;
    float size = 0;
  };

  explicit OverlayRasterPainter(std::unique_ptr<Face> face);
  const Glyph& glyph(char32_t c, float size) const;
  float ascent(float size) const;

  std::unique_ptr<Face> face_;
  // Glyphs by size (in 1/64 pixel) and code point.
  mutable std::map<std::int64_t, std::map<char32_t, Glyph>> glyphs_;
  std::vector<Shape> shapes_;
};

}  // namespace present
