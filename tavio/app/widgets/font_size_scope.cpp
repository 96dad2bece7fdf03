/*
 * Draws the nearest proportional font scaled to an exact point size within a scope, and shows
 * tooltips.
 */
#include "tavio/app/widgets/font_size_scope.h"

namespace tavio {

ScopedFontSize::ScopedFontSize(const platform::GuiFonts& fonts, float size)
    : font_(fonts.font(platform::FontStyle::Proportional, size)) {
  if (font_ == nullptr) return;
  previous_scale_ = font_->Scale;
  // For 15 points from a 16-point font this is 0.9375; the destructor restores the shared font's
  // scale.
  font_->Scale = size / font_->FontSize;
  ImGui::PushFont(font_);
}

ScopedFontSize::~ScopedFontSize() {
  if (font_ == nullptr) return;
  ImGui::PopFont();
  font_->Scale = previous_scale_;
}

void hover_text(const char* text) {
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", text);
}

}  // namespace tavio
