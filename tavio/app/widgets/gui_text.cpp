#include "tavio/app/widgets/gui_text.h"

#include <cfloat>

namespace tavio {

float GuiText::width(std::string_view text, FontChoice choice) const {
  ImFont* atlas_font = font(choice);
  if (atlas_font == nullptr || text.empty()) return 0.0f;
  return atlas_font->CalcTextSizeA(choice.size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

ImFont* GuiText::font(FontChoice choice) const { return fonts_.font(choice.style, choice.size); }

ScopedFont::ScopedFont(const GuiText& text, FontChoice choice) {
  if (ImFont* font = text.font(choice)) {
    ImGui::PushFont(font);
    pushed_ = true;
  }
}

ScopedFont::~ScopedFont() {
  if (pushed_) ImGui::PopFont();
}

bool popup_open() { return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup); }

}  // namespace tavio
