#pragma once
// The fonts the window chrome draws with and the measure of a text in one of them. The width
// plans of the bars measure through `TextMeasurer`, so they can be worked out without a GUI.

#include <imgui.h>

#include <string_view>
#include <vector>

#include "tavio/platform/gui_fonts.h"

namespace tavio {

// The sizes in the GUI's font atlas, in points. The first proportional size is the default text.
inline const std::vector<float> kProportionalFontSizes = {14.0f, 16.0f, 9.0f, 10.0f, 11.0f, 12.0f, 13.0f, 15.0f, 18.0f};
inline const std::vector<float> kMonospaceFontSizes = {14.0f, 16.0f, 9.0f, 11.0f, 12.0f, 18.0f};
// The panes' captions up to 40 points and values up to 96: sizes between them are the next
// larger drawn scaled down.
inline const std::vector<float> kCaptionFontSizes = {24.0f, 32.0f, 40.0f};
inline const std::vector<float> kValueFontSizes = {24.0f, 32.0f, 48.0f, 64.0f, 96.0f};
// Strong text: titles and labels at 14, a comment card's bold text at 12 and in headings at 16,
// the metrics editor's title at 18; emphasis only in comment cards.
inline const std::vector<float> kBoldFontSizes = {14.0f, 12.0f, 16.0f, 18.0f};
inline const std::vector<float> kObliqueFontSizes = {12.0f, 16.0f};

// Every style's sizes, for the GUI's atlas.
inline platform::FontSizes gui_font_sizes() {
  return {kProportionalFontSizes, kMonospaceFontSizes, kBoldFontSizes, kObliqueFontSizes,
          kCaptionFontSizes,      kValueFontSizes};
}

struct FontChoice {
  platform::FontStyle style = platform::FontStyle::Proportional;
  float size = 14.0f;
};

inline constexpr FontChoice proportional(float size) { return {platform::FontStyle::Proportional, size}; }
inline constexpr FontChoice monospace(float size) { return {platform::FontStyle::Monospace, size}; }
inline constexpr FontChoice strong(float size) { return {platform::FontStyle::Bold, size}; }
inline constexpr FontChoice oblique(float size) { return {platform::FontStyle::Oblique, size}; }

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // The width in points of `text` laid out on one line in `font`.
  virtual float width(std::string_view text, FontChoice font) const = 0;
};

// Measures and draws with the GUI's atlas.
class GuiText final : public TextMeasurer {
 public:
  explicit GuiText(const platform::GuiFonts& fonts) : fonts_(fonts) {}
  float width(std::string_view text, FontChoice font) const override;
  // The atlas font of that choice (at its size, else the next larger loaded one).
  ImFont* font(FontChoice choice) const;

 private:
  const platform::GuiFonts& fonts_;
};

// A font for the GUI calls of its scope, the one font scope of every window kind. Made from a
// choice, it pushes the atlas font of that choice as loaded (at its size, else the next larger
// loaded one); made from a size, the nearest proportional font drawn scaled to exactly that
// many points (nothing without fonts).
class FontScope {
 public:
  FontScope(const GuiText& text, FontChoice choice);
  FontScope(const platform::GuiFonts* fonts, float size);
  FontScope(const platform::GuiFonts& fonts, float size) : FontScope(&fonts, size) {}
  ~FontScope();
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;

 private:
  ImFont* font_ = nullptr;
  bool rescaled_ = false;
  float previous_scale_ = 1.0f;
};

inline ImU32 opaque_rgb(unsigned r, unsigned g, unsigned b) { return IM_COL32(r, g, b, 255); }

// Whether a popup or menu of the GUI is open in the current context.
bool popup_open();

}  // namespace tavio
