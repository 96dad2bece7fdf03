/*
 * Measures text widths and picks atlas fonts for a choice, and scopes pushed fonts so each push is
 * popped and any rescale undone when the scope ends.
 */
#include "tavio/app/widgets/gui_text.h"

#include <cfloat>

namespace tavio {

float GuiText::width(std::string_view text, FontChoice choice) const {
  ImFont* atlas_font = font(choice);
  if (atlas_font == nullptr || text.empty()) return 0.0f;
  // Measured at the choice's size rather than the loaded font's, with no wrapping, so a larger
  // fallback font still gives the asked size's width.
  return atlas_font->CalcTextSizeA(choice.size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

ImFont* GuiText::font(FontChoice choice) const { return fonts_.font(choice.style, choice.size); }

FontScope::FontScope(const GuiText& text, FontChoice choice) : font_(text.font(choice)) {
  if (font_ != nullptr) ImGui::PushFont(font_);
}

FontScope::FontScope(const platform::GuiFonts* fonts, float size) {
  if (fonts == nullptr) return;
  font_ = fonts->font(platform::FontStyle::Proportional, size);
  if (font_ == nullptr) return;
  previous_scale_ = font_->Scale;
  font_->Scale = size / font_->FontSize;
  rescaled_ = true;
  ImGui::PushFont(font_);
}

FontScope::~FontScope() {
  if (font_ == nullptr) return;
  ImGui::PopFont();
  if (rescaled_) font_->Scale = previous_scale_;
}

bool popup_open() { return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup); }

}  // namespace tavio
