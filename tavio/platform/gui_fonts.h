#pragma once
// The GUI's one font atlas, shared by the GUI contexts of all windows: DejaVu Sans and
// DejaVu Sans Mono at each size the program draws, with Symbola filling in the symbols they
// lack. Glyphs above U+FFFF do not fit the toolkit's 16-bit glyph tables (vector_icons.h).

#include <imgui.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/result.h"
#include "gpu/device.h"
#include "gpu/texture.h"
#include "tavio/platform/fonts.h"

namespace tavio::platform {

// Bold and Oblique are DejaVu Sans's strong and emphasised faces.
enum class FontStyle { Proportional, Monospace, Bold, Oblique };

// The sizes each style is rasterised at, in pixels; the first proportional size is the GUI's
// default font. A style without sizes is drawn in the proportional face. The large sizes of the
// panes' captions and values hold Latin text and the signs of values only, which keeps the
// atlas small.
struct FontSizes {
  std::vector<float> proportional;
  std::vector<float> monospace;
  std::vector<float> bold;
  std::vector<float> oblique;
  std::vector<float> large_proportional = {};
  std::vector<float> large_monospace = {};
};

// A font file held in memory that outlives the atlas (the atlas never frees it), rasterised at
// `size` pixels; smaller sizes are drawn scaled down from it.
struct MemoryFont {
  std::span<const std::uint8_t> bytes;
  float size = 0;
};

class GuiFonts {
 public:
  // `sizes` in pixels, the same for both styles; the first size is the GUI's default font.
  // `overlay`, when given, is the metrics overlay's own font (Latin text and digits).
  static base::Result<std::shared_ptr<GuiFonts>> load(const FontFiles& files, std::vector<float> sizes,
                                                       std::optional<MemoryFont> overlay = std::nullopt);
  // The proportional and the monospace sizes apart; the first proportional size is the GUI's
  // default font.
  static base::Result<std::shared_ptr<GuiFonts>> load(const FontFiles& files, const std::vector<float>& proportional,
                                                       const std::vector<float>& monospace,
                                                       std::optional<MemoryFont> overlay = std::nullopt);
  static base::Result<std::shared_ptr<GuiFonts>> load(const FontFiles& files, const FontSizes& sizes,
                                                       std::optional<MemoryFont> overlay = std::nullopt);
  ~GuiFonts();
  GuiFonts(const GuiFonts&) = delete;
  GuiFonts& operator=(const GuiFonts&) = delete;

  ImFontAtlas* atlas() const { return atlas_.get(); }
  // The loaded font of that style at `size`, else at the next larger size (drawn scaled down),
  // else the largest (of the proportional style when that style has none).
  ImFont* font(FontStyle style, float size) const;
  // The overlay's font; null when none was given or it could not be read.
  ImFont* overlay_font() const { return overlay_; }
  // The atlas picture on the GPU, uploaded on first use and shared by every window.
  base::Result<ImTextureID> texture(gpu::Device& device);

 private:
  GuiFonts() = default;

  struct Entry {
    FontStyle style;
    float size;
    ImFont* font;
  };
  std::unique_ptr<ImFontAtlas> atlas_;
  std::vector<Entry> fonts_;
  ImFont* overlay_ = nullptr;
  std::shared_ptr<gpu::Texture> texture_;
};

}  // namespace tavio::platform
