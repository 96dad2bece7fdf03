/*
 * Paints a speaker glyph from filled shapes and lines scaled to the rectangle's height, and wraps
 * it in an invisible button that draws a hover fill beneath the glyph. The button picks the
 * glyph's colour from the audible flag, and the caller acts on the returned click.
 */
#include "tavio/app/widgets/speaker_icon.h"

namespace tavio {
namespace {

constexpr float kStroke = 1.4f;

}  // namespace

void paint_speaker_icon(ImDrawList& list, ImVec2 min, ImVec2 max, bool audible, ImU32 colour) {
  // Every proportion scales with the height h, and the body sits at 30% of the width: for min
  // (0,0) and max (20,16), h is 16, cy is 8 and x0 is 6, so the body spans x 2.8..6 and y
  // 5.44..10.56.
  const float h = max.y - min.y;
  const float cy = (min.y + max.y) * 0.5f;
  const float x0 = min.x + 0.3f * (max.x - min.x);
  list.AddRectFilled(ImVec2(x0 - 0.2f * h, cy - 0.16f * h), ImVec2(x0, cy + 0.16f * h), colour);
  // The cone is a convex quad that widens from the body's edge to ±0.3h at x0 + 0.3h; at h = 16 it
  // ends at x 10.8, from y 3.2 to 12.8.
  const ImVec2 cone[] = {ImVec2(x0, cy - 0.16f * h), ImVec2(x0, cy + 0.16f * h), ImVec2(x0 + 0.3f * h, cy + 0.3f * h),
                         ImVec2(x0 + 0.3f * h, cy - 0.3f * h)};
  list.AddConvexPolyFilled(cone, 4, colour);
  // The waves or the cross start 0.12h past the cone's mouth.
  const float x1 = x0 + 0.3f * h + 0.12f * h;
  if (audible) {
    list.AddLine(ImVec2(x1, cy - 0.14f * h), ImVec2(x1, cy + 0.14f * h), colour, kStroke);
    list.AddLine(ImVec2(x1 + 0.16f * h, cy - 0.22f * h), ImVec2(x1 + 0.16f * h, cy + 0.22f * h), colour, kStroke);
  } else {
    // The cross is the two diagonals of a box 0.26h wide and 0.4h high.
    list.AddLine(ImVec2(x1, cy - 0.2f * h), ImVec2(x1 + 0.26f * h, cy + 0.2f * h), colour, kStroke);
    list.AddLine(ImVec2(x1, cy + 0.2f * h), ImVec2(x1 + 0.26f * h, cy - 0.2f * h), colour, kStroke);
  }
}

bool speaker_toggle_button(const char* id, bool audible) {
  const bool clicked = ImGui::InvisibleButton(id, ImVec2(kSpeakerToggleWidth, kSpeakerToggleHeight));
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  ImDrawList& list = *ImGui::GetWindowDrawList();
  // The fill is added before the glyph so that it lies beneath it.
  if (ImGui::IsItemHovered()) list.AddRectFilled(min, max, kSpeakerHoverFill, kSpeakerHoverRounding);
  // The glyph is inset 2 points inside the button on every side.
  paint_speaker_icon(list, ImVec2(min.x + 2.0f, min.y + 2.0f), ImVec2(max.x - 2.0f, max.y - 2.0f), audible,
                     audible ? kSpeakerAudibleColour : kSpeakerMutedColour);
  return clicked;
}

}  // namespace tavio
