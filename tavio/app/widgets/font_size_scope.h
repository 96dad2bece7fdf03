#pragma once
// Small helpers for drawing a pane's texts and buttons at a given point size with the shared
// atlas's fonts, which hold only a few sizes: the nearest is scaled to the size asked for.

#include <imgui.h>

#include "tavio/platform/gui_fonts.h"

namespace tavio {

// Makes the nearest proportional font draw at `size` until the end of the scope.
class ScopedFontSize {
 public:
  ScopedFontSize(const platform::GuiFonts& fonts, float size);
  ~ScopedFontSize();
  ScopedFontSize(const ScopedFontSize&) = delete;
  ScopedFontSize& operator=(const ScopedFontSize&) = delete;

  ImFont* font() const { return font_; }

 private:
  ImFont* font_ = nullptr;
  float previous_scale_ = 1.0f;
};

inline ImU32 opaque_rgb(unsigned r, unsigned g, unsigned b) { return IM_COL32(r, g, b, 255); }

// A tooltip while the last item is hovered, also when it is disabled.
void hover_text(const char* text);

}  // namespace tavio
