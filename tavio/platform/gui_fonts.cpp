/*
 * Builds one font atlas from font files and hands out its fonts by style and size. For each style
 * and size, a base face is read into memory the atlas frees, and for the smaller sizes a symbol
 * face is merged over it. An optional overlay face is added from bytes the atlas does not own.
 * load rasterises the atlas before returning, so a font that cannot be built fails there. font
 * picks among the recorded entries, and texture uploads the rasterised pixels to the GPU once.
 */
#include "tavio/platform/gui_fonts.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tavio::platform {
namespace {

// Latin, Greek, punctuation, super- and subscripts, currency and letterlike symbols, arrows,
// mathematical operators, geometric shapes, and the few technical and miscellaneous symbols
// the program's own texts use (whole blocks of those would only swell the atlas).
#define TAVIO_UI_SYMBOLS                                                                                   \
  0x2308, 0x230B, 0x2316, 0x2316, 0x23F8, 0x23F8, 0x2699, 0x2699, 0x26A0, 0x26A0, 0x26F5, 0x26F5, 0x2716, \
      0x2716, 0x2B07, 0x2B07, 0x2B0C, 0x2B0D
// Pairs of first and last code points, ended by 0, as the toolkit takes glyph ranges; a single
// symbol is a pair with both ends equal.
constexpr ImWchar kTextRanges[] = {0x0020, 0x024F, 0x0370, 0x03FF, 0x2000, 0x206F, 0x2070, 0x209F,
                                   0x20A0, 0x20CF, 0x2100, 0x214F, 0x2190, 0x21FF, 0x2200, 0x22FF,
                                   0x25A0, 0x25FF, TAVIO_UI_SYMBOLS, 0xFFFD, 0xFFFD, 0};
// The monospace face gets a narrower set; the symbol face is still merged over it, so the symbol
// ranges are filled there too.
constexpr ImWchar kMonospaceRanges[] = {0x0020, 0x017F, 0x2000, 0x206F, 0x2190, 0x21FF, 0x2200, 0x22FF, 0};
// Where Symbola fills in what DejaVu lacks (a merged font never replaces a glyph already there).
constexpr ImWchar kSymbolRanges[] = {0x2190, 0x21FF, 0x25A0, 0x25FF, TAVIO_UI_SYMBOLS, 0};
#undef TAVIO_UI_SYMBOLS
// The overlay's texts: Latin-1, dashes, the ellipsis and the minus sign. The panes' large
// captions and values hold the same.
constexpr ImWchar kOverlayRanges[] = {0x0020, 0x00FF, 0x2013, 0x2014, 0x2026, 0x2026, 0x2212, 0x2212, 0};

// The file's bytes in memory the atlas owns (it frees them with its own allocator).
base::Result<std::pair<void*, int>> read_font(const std::string& path) {
  // The size comes from seeking to the end; a file that cannot seek gives ftell -1, which the size
  // check refuses.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return base::make_error(fmt::format("{}: cannot be opened", path));
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  // Empty files and files over 64 MiB are refused; the bound also keeps the size within the int
  // the atlas takes.
  if (size <= 0 || size > (64L << 20)) {
    std::fclose(file);
    return base::make_error(fmt::format("{}: not a usable font file", path));
  }
  // Taken from the toolkit's allocator so the atlas can free it later; after a short read it is
  // freed here instead.
  void* data = ImGui::MemAlloc(static_cast<size_t>(size));
  const size_t read = std::fread(data, 1, static_cast<size_t>(size), file);
  std::fclose(file);
  if (read != static_cast<size_t>(size)) {
    ImGui::MemFree(data);
    return base::make_error(fmt::format("{}: cannot be read", path));
  }
  return std::pair<void*, int>{data, static_cast<int>(size)};
}

// Reads the file and adds it at `size` pixels, limited to `ranges`; with `merge` its glyphs join
// the font added just before instead of making a new font.
base::Result<ImFont*> add_font(ImFontAtlas& atlas, const std::string& path, float size, const ImWchar* ranges,
                               bool merge, int oversample = 2) {
  auto data = read_font(path);
  if (!data) return std::move(data).take_error();
  ImFontConfig config;
  config.MergeMode = merge;
  // The atlas frees the bytes read_font allocated.
  config.FontDataOwnedByAtlas = true;
  config.OversampleH = oversample;
  config.OversampleV = 1;
  // The file's base name, cut to 20 characters, plus the size in whole pixels: "/fonts/Face.ttf"
  // at 16 gives "Face.ttf 16px". When rfind finds no '/', npos + 1 wraps to 0 and the whole path
  // is kept.
  std::snprintf(config.Name, sizeof(config.Name), "%.20s %.0fpx", path.substr(path.rfind('/') + 1).c_str(),
                static_cast<double>(size));
  ImFont* font = atlas.AddFontFromMemoryTTF(data->first, data->second, size, &config, ranges);
  if (font == nullptr) return base::make_error(fmt::format("{}: not a usable font file", path));
  return font;
}

}  // namespace

base::Result<std::shared_ptr<GuiFonts>> GuiFonts::load(const FontFiles& files, std::vector<float> sizes,
                                                       std::optional<MemoryFont> overlay) {
  // One list of sizes serves both the proportional and the monospace style.
  return load(files, sizes, sizes, overlay);
}

base::Result<std::shared_ptr<GuiFonts>> GuiFonts::load(const FontFiles& files, const std::vector<float>& proportional,
                                                       const std::vector<float>& monospace,
                                                       std::optional<MemoryFont> overlay) {
  // Bold, oblique and the large sizes get none, so font() serves those styles from the
  // proportional face.
  return load(files, FontSizes{proportional, monospace, {}, {}}, overlay);
}

base::Result<std::shared_ptr<GuiFonts>> GuiFonts::load(const FontFiles& files, const FontSizes& sizes,
                                                       std::optional<MemoryFont> overlay) {
  // The first proportional size is the default font, so at least one is required; the other lists
  // may be empty.
  if (sizes.proportional.empty()) return base::make_error("fonts: no font size asked for");
  // Made with new, since the constructor is private.
  std::shared_ptr<GuiFonts> fonts(new GuiFonts());
  fonts->atlas_ = std::make_unique<ImFontAtlas>();
  ImFontAtlas& atlas = *fonts->atlas_;
  // `sizes` and `file` refer into the arguments, which outlive the loop.
  struct StyleFaces {
    FontStyle style;
    const std::vector<float>& sizes;
    const std::string& file;
    const ImWchar* ranges;
    bool large = false;
  };
  // The proportional row comes first, so when its file is given the atlas's first font is the
  // first proportional size.
  const StyleFaces styles[] = {{FontStyle::Proportional, sizes.proportional, files.proportional, kTextRanges},
                               {FontStyle::Monospace, sizes.monospace, files.monospace, kMonospaceRanges},
                               {FontStyle::Bold, sizes.bold, files.bold, kTextRanges},
                               {FontStyle::Oblique, sizes.oblique, files.oblique, kTextRanges},
                               {FontStyle::Proportional, sizes.large_proportional, files.proportional, kOverlayRanges, true},
                               {FontStyle::Monospace, sizes.large_monospace, files.monospace, kOverlayRanges, true}};
  for (const StyleFaces& faces : styles) {
    // A style whose file is empty gets no entries, so font() falls back to the proportional face
    // for it.
    if (faces.file.empty()) continue;
    const FontStyle style = faces.style;
    for (float size : faces.sizes) {
      // Written as a negated range test so that NaN, which fails both comparisons, is refused too;
      // one bad size fails the whole load.
      if (!(size >= 4 && size <= 200)) return base::make_error(fmt::format("fonts: size {} is out of range", size));
      // Large glyphs need no horizontal oversampling to look sharp.
      auto base_font = add_font(atlas, faces.file, size, faces.ranges, false, faces.large ? 1 : 2);
      if (!base_font) return std::move(base_font).take_error();
      // Merging targets the last font added, so the symbol face must follow its base face at once;
      // large faces go without symbols to keep the atlas small.
      if (!faces.large) {
        auto symbols = add_font(atlas, files.symbols, size, kSymbolRanges, true);
        if (!symbols) return std::move(symbols).take_error();
      }
      // Only base faces are recorded; the merged symbols live inside them.
      fonts->fonts_.push_back({style, size, *base_font});
    }
  }
  // An overlay that is empty or out of range is left out without an error, and overlay_font() then
  // stays null.
  if (overlay && !overlay->bytes.empty() && overlay->size >= 4 && overlay->size <= 200) {
    ImFontConfig config;
    // The bytes stay the caller's, who must keep them alive as long as the atlas.
    config.FontDataOwnedByAtlas = false;
    // One large size serves every overlay size; horizontal oversampling would only swell the atlas.
    config.OversampleH = 1;
    config.OversampleV = 1;
    std::snprintf(config.Name, sizeof(config.Name), "overlay %.0fpx", static_cast<double>(overlay->size));
    // The toolkit takes the bytes as mutable but only reads them when the atlas does not own them.
    fonts->overlay_ = atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(overlay->bytes.data()),
                                                 static_cast<int>(overlay->bytes.size()), overlay->size, &config,
                                                 kOverlayRanges);
  }
  // Building here makes a font that cannot be rasterised fail the load rather than a later frame;
  // texture() asks for the same pixels again.
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
  if (pixels == nullptr || !atlas.IsBuilt()) return base::make_error("fonts: the font atlas could not be built");
  return fonts;
}

GuiFonts::~GuiFonts() = default;

ImFont* GuiFonts::font(FontStyle style, float size) const {
  // A style with no entry at all is served from the proportional face.
  const bool loaded = std::any_of(fonts_.begin(), fonts_.end(), [&](const Entry& entry) { return entry.style == style; });
  if (!loaded && style != FontStyle::Proportional) style = FontStyle::Proportional;
  // The smallest size not below the one asked for, else the largest.
  const Entry* larger = nullptr;
  const Entry* largest = nullptr;
  for (const Entry& entry : fonts_) {
    if (entry.style != style) continue;
    // With sizes 13, 16 and 24 loaded, asking for 15 gives 16, asking for 10 gives 13, and asking
    // for 30 finds no larger size and gives 24.
    if (entry.size >= size && (larger == nullptr || entry.size < larger->size)) larger = &entry;
    if (largest == nullptr || entry.size > largest->size) largest = &entry;
  }
  if (larger != nullptr) return larger->font;
  // Null only when the proportional style has no entry either.
  return largest != nullptr ? largest->font : nullptr;
}

base::Result<ImTextureID> GuiFonts::texture(gpu::Device& device) {
  // The upload happens once; later calls reuse texture_ whatever device they pass.
  if (!texture_) {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    atlas_->GetTexDataAsRGBA32(&pixels, &width, &height);
    auto texture = gpu::Texture::create(device, {"gui-font-atlas", static_cast<uint32_t>(width),
                                                 static_cast<uint32_t>(height), gpu::TextureFormat::RGBA8, false});
    if (!texture) return std::move(texture).take_error();
    // Four bytes per RGBA pixel, with rows packed: a 512 by 256 atlas has 2048-byte rows and
    // 524288 bytes in all.
    const size_t row = static_cast<size_t>(width) * 4;
    auto written = (*texture)->write({pixels, row * static_cast<size_t>(height)}, row);
    if (!written) return std::move(written).take_error();
    texture_ = std::move(*texture);
  }
  // The GL texture name serves as the toolkit's texture id; setting it on the atlas makes the
  // atlas's draw commands carry it.
  const auto id = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture_->gl_texture()));
  atlas_->SetTexID(id);
  return id;
}

}  // namespace tavio::platform
