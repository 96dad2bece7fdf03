/*
 * Paints overlay rectangles and text on the CPU with FreeType in two stages. fill_rect and text
 * only record shapes; rasterise first places every glyph to find the union of the shapes' pixel
 * boxes, clips it to the output, then blends each shape in order into a zeroed premultiplied RGBA
 * layer of just that box and clears the list. Glyph bitmaps are rendered once per size and code
 * point and cached in a map whose entries keep their addresses, which rasterise relies on while it
 * holds pointers to them.
 */
#include "present/export/overlay_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/utf8.h"
#include "present/overlay/overlay_font.h"

namespace present {

struct OverlayRasterPainter::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Face() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

namespace {

// Pixel bounds, ends excluded.
struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  void add(const Box& b) {
    if (b.empty()) return;
    if (empty()) {
      *this = b;
      return;
    }
    x0 = std::min(x0, b.x0);
    y0 = std::min(y0, b.y0);
    x1 = std::max(x1, b.x1);
    y1 = std::max(y1, b.y1);
  }
  Box clipped(const Box& limit) const {
    return {std::max(x0, limit.x0), std::max(y0, limit.y0), std::min(x1, limit.x1), std::min(y1, limit.y1)};
  }
};

// A whole-pixel coordinate within int range.
int pixel_floor(float v) { return static_cast<int>(std::clamp(std::floor(v), -1e9f, 1e9f)); }
int pixel_ceil(float v) { return static_cast<int>(std::clamp(std::ceil(v), -1e9f, 1e9f)); }

// Rounded product of two 0..255 values, e.g. mul255(255, 128) = (32640 + 127) / 255 = 128.
std::uint8_t mul255(unsigned a, unsigned b) { return static_cast<std::uint8_t>((a * b + 127) / 255); }

// Blends `colour` (premultiplied) with coverage 0..255 over the premultiplied pixel.
void blend_coverage(std::uint8_t* px, PaintColour colour, unsigned coverage) {
  if (coverage == 0) return;
  const std::uint8_t r = mul255(colour.r, coverage), g = mul255(colour.g, coverage), b = mul255(colour.b, coverage);
  const std::uint8_t a = mul255(colour.a, coverage);
  const unsigned keep = 255u - a;
  const std::uint8_t src[4] = {r, g, b, a};
  // Premultiplied source-over: source times coverage plus destination times one minus the scaled
  // alpha, so an opaque colour at coverage 255 gives keep 0 and replaces the pixel.
  for (int i = 0; i < 4; ++i) px[i] = static_cast<std::uint8_t>(std::min(255u, src[i] + unsigned{mul255(px[i], keep)}));
}

// How much of the pixel centred at (cx, cy) lies inside the rounded rectangle.
float rect_coverage(float cx, float cy, float x0, float y0, float x1, float y1, float r) {
  // Overlap of the pixel's unit square with the rectangle on each axis, e.g. pixel centre 10.5
  // with x0 10.25 gives 11 - 10.25 = 0.75.
  const float cover_x = std::clamp(std::min(cx + 0.5f, x1) - std::max(cx - 0.5f, x0), 0.0f, 1.0f);
  const float cover_y = std::clamp(std::min(cy + 0.5f, y1) - std::max(cy - 0.5f, y0), 0.0f, 1.0f);
  float cover = cover_x * cover_y;
  if (r > 0 && cover > 0) {
    const float ox = cx < x0 + r ? x0 + r : (cx > x1 - r ? x1 - r : cx);
    const float oy = cy < y0 + r ? y0 + r : (cy > y1 - r ? y1 - r : cy);
    // (ox, oy) is the nearest point of the rectangle shrunk by r; only a pixel beyond it on both
    // axes lies in a corner, where coverage falls with distance, e.g. r 4 at distance 4 gives 0.5.
    if (ox != cx && oy != cy) cover = std::min(cover, std::clamp(r + 0.5f - std::hypot(cx - ox, cy - oy), 0.0f, 1.0f));
  }
  return cover;
}

}  // namespace

base::Result<std::unique_ptr<OverlayRasterPainter>> OverlayRasterPainter::create() {
  auto face = std::make_unique<Face>();
  if (FT_Init_FreeType(&face->library) != 0) return base::make_error("export: the font engine did not start");
  const auto data = overlay_font_data();
  if (FT_New_Memory_Face(face->library, data.data(), static_cast<FT_Long>(data.size()), 0, &face->face) != 0 ||
      face->face->ascender - face->face->descender <= 0) {
    return base::make_error("export: the overlay font cannot be read");
  }
  return std::unique_ptr<OverlayRasterPainter>(new OverlayRasterPainter(std::move(face)));
}

OverlayRasterPainter::OverlayRasterPainter(std::unique_ptr<Face> face) : face_(std::move(face)) {}
OverlayRasterPainter::~OverlayRasterPainter() = default;

float OverlayRasterPainter::ascent(float size) const {
  const FT_Face f = face_->face;
  // descender is negative, so the divisor is the full line height; e.g. ascender 800, descender
  // -200 and size 20 give 16 pixels.
  return size * static_cast<float>(f->ascender) / static_cast<float>(f->ascender - f->descender);
}

const OverlayRasterPainter::Glyph& OverlayRasterPainter::glyph(char32_t c, float size) const {
  // Sizes are keyed in 1/64 pixel, e.g. 12.5 becomes 800, the 26.6 units FreeType takes; sizes
  // outside 0..4096 are clamped first.
  const std::int64_t key = std::llround(std::clamp(size, 0.0f, 4096.0f) * 64);
  auto& by_code = glyphs_[key];
  if (const auto found = by_code.find(c); found != by_code.end()) return found->second;
  // The entry is inserted before loading, so a size or character that fails to load stays cached
  // as an empty glyph with no advance and is not retried.
  Glyph& g = by_code[c];
  const FT_Face f = face_->face;
  // The size is the line's height from the highest ascender to the lowest descender, as the
  // GUI toolkit sizes its fonts, so both back-ends lay text out alike.
  FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_REAL_DIM, 0, static_cast<FT_Long>(key), 0, 0};
  if (key == 0 || FT_Request_Size(f, &request) != 0 || FT_Load_Char(f, c, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) {
    return g;
  }
  const FT_GlyphSlot slot = f->glyph;
  g.advance = static_cast<float>(slot->advance.x) / 64.0f;
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  const FT_Bitmap& bitmap = slot->bitmap;
  // A bitmap in any other pixel mode leaves width 0, so the glyph only advances the pen.
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return g;
  g.width = static_cast<int>(bitmap.width);
  g.height = static_cast<int>(bitmap.rows);
  g.coverage.resize(static_cast<std::size_t>(g.width) * g.height);
  for (int row = 0; row < g.height; ++row) {
    // Copied row by row using the bitmap's pitch, which may exceed its width, into a tightly
    // packed coverage array.
    const unsigned char* src = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
    std::copy(src, src + g.width, g.coverage.begin() + static_cast<std::ptrdiff_t>(row) * g.width);
  }
  return g;
}

float OverlayRasterPainter::text_width(std::string_view text, const OverlayFont& font) const {
  float width = 0;
  for (char32_t c : base::utf8_code_points(text)) width += glyph(c, font.size).advance;
  return width;
}

void OverlayRasterPainter::fill_rect(float x0, float y0, float x1, float y1, std::uint8_t corner_radius,
                                     PaintColour colour) {
  Shape s;
  s.kind = Shape::Kind::Rect;
  s.x0 = x0, s.y0 = y0, s.x1 = x1, s.y1 = y1;
  s.radius = corner_radius;
  s.colour = colour;
  shapes_.push_back(std::move(s));
}

void OverlayRasterPainter::text(float x, float y, TextAnchor anchor, std::string_view text, const OverlayFont& font,
                                PaintColour colour) {
  Shape s;
  s.kind = Shape::Kind::Text;
  s.x0 = x;
  // LeftCentre moves the top up by half the font size so the line is centred on y; otherwise y is
  // the text's top.
  s.y0 = anchor == TextAnchor::LeftCentre ? y - font.size / 2 : y;
  s.colour = colour;
  s.text = base::utf8_code_points(text);
  s.size = font.size;
  shapes_.push_back(std::move(s));
}

OverlayLayer OverlayRasterPainter::rasterise(int width, int height) {
  // Each glyph's pixel box, in painting order, to find the bounds and then to paint.
  struct PlacedGlyph {
    const Glyph* glyph;
    int x, y;
  };
  std::vector<std::vector<PlacedGlyph>> placed(shapes_.size());
  Box bounds;
  for (std::size_t i = 0; i < shapes_.size(); ++i) {
    const Shape& s = shapes_[i];
    if (s.kind == Shape::Kind::Rect) {
      bounds.add({pixel_floor(s.x0), pixel_floor(s.y0), pixel_ceil(s.x1), pixel_ceil(s.y1)});
      continue;
    }
    float pen = s.x0;
    // The baseline sits one ascent below the top, rounded to a whole pixel so glyph rows line up
    // with output rows.
    const int baseline = static_cast<int>(std::lround(s.y0 + ascent(s.size)));
    for (char32_t c : s.text) {
      const Glyph& g = glyph(c, s.size);
      const int gx = static_cast<int>(std::lround(pen)) + g.left;
      const int gy = baseline - g.top;
      // The pointer stays valid while later glyph calls insert into the cache, since std::map does
      // not move its elements.
      placed[i].push_back({&g, gx, gy});
      bounds.add({gx, gy, gx + g.width, gy + g.height});
      pen += g.advance;
    }
  }
  bounds = bounds.clipped({0, 0, width, height});
  OverlayLayer layer;
  if (bounds.empty()) {
    shapes_.clear();
    return layer;
  }
  layer.x = bounds.x0;
  layer.y = bounds.y0;
  layer.width = bounds.x1 - bounds.x0;
  layer.height = bounds.y1 - bounds.y0;
  layer.rgba.assign(static_cast<std::size_t>(layer.width) * layer.height * 4, 0);
  auto pixel = [&](int x, int y) {
    return layer.rgba.data() + (static_cast<std::size_t>(y - layer.y) * layer.width + (x - layer.x)) * 4;
  };

  for (std::size_t i = 0; i < shapes_.size(); ++i) {
    const Shape& s = shapes_[i];
    if (s.kind == Shape::Kind::Rect) {
      const Box box =
          Box{pixel_floor(s.x0), pixel_floor(s.y0), pixel_ceil(s.x1), pixel_ceil(s.y1)}.clipped(bounds);
      // The corner radius is limited to half the width and half the height, so the corners of a
      // small rectangle meet rather than overlap.
      const float r = std::min({static_cast<float>(s.radius), (s.x1 - s.x0) / 2, (s.y1 - s.y0) / 2});
      for (int y = box.y0; y < box.y1; ++y) {
        for (int x = box.x0; x < box.x1; ++x) {
          const float cover = rect_coverage(x + 0.5f, y + 0.5f, s.x0, s.y0, s.x1, s.y1, r);
          blend_coverage(pixel(x, y), s.colour, static_cast<unsigned>(std::lround(cover * 255)));
        }
      }
      continue;
    }
    for (const PlacedGlyph& p : placed[i]) {
      const Glyph& g = *p.glyph;
      const Box box = Box{p.x, p.y, p.x + g.width, p.y + g.height}.clipped(bounds);
      for (int y = box.y0; y < box.y1; ++y) {
        const std::uint8_t* row = g.coverage.data() + static_cast<std::size_t>(y - p.y) * g.width;
        for (int x = box.x0; x < box.x1; ++x) blend_coverage(pixel(x, y), s.colour, row[x - p.x]);
      }
    }
  }
  shapes_.clear();
  return layer;
}

}  // namespace present
