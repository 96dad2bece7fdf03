/*
 * Draws the audio-mix control: a speaker glyph, optionally followed by a summary text, as one
 * invisible button that opens a popup with one checkbox per media group. Ticking a checkbox only
 * queues a ToggleGroupAudible action. The control's rectangle is recorded by name and returned.
 */
#include <algorithm>
#include <cfloat>

#include "tavio/app/widgets/control_places.h"
#include "tavio/app/widgets/speaker_icon.h"
#include "tavio/app/chrome/transport_controls.h"

namespace tavio {
namespace {

// Side of the square speaker-glyph area, in pixels.
constexpr float kGlyphSide = 18.0f;
constexpr float kSummaryGap = 4.0f;

}  // namespace

void audio_mix_choices(const std::vector<AudioGroupChoice>& groups, std::vector<Action>& actions) {
  // An empty group list shows a disabled note instead of checkboxes.
  if (groups.empty()) {
    ImGui::TextDisabled("No audio in this document");
    record_control("audio-none");
    return;
  }
  for (std::size_t i = 0; i < groups.size(); ++i) {
    // Index-based ids keep the checkboxes of groups with the same name apart.
    ImGui::PushID(static_cast<int>(i));
    // The box shows the new state once the action has run and the list is rebuilt.
    bool audible = groups[i].audible;
    if (ImGui::Checkbox(groups[i].name.c_str(), &audible)) actions.push_back(action::ToggleGroupAudible{groups[i].key});
    record_control("audio-group:" + groups[i].key);
    ImGui::PopID();
  }
}

ControlRect audio_mix_popup(const GuiText& text, const std::vector<AudioGroupChoice>& groups, bool show_summary,
                            std::vector<Action>& actions) {
  // The glyph shows as audible when at least one group is.
  const bool audible = std::any_of(groups.begin(), groups.end(), [](const AudioGroupChoice& g) { return g.audible; });
  const std::string summary = show_summary ? audio_mix_summary(groups) : std::string();
  const FontChoice font = kTransportGlyphFont;
  const float summary_width = text.width(summary, font);
  const float summary_height = summary.empty() ? 0.0f : font.size;
  // Width is the glyph alone, or gap + summary + glyph; a summary 60 wide gives 4+60+18=82. Height
  // is the larger of the text size and 18.
  const ImVec2 size(summary_width > 0 ? kSummaryGap + summary_width + kGlyphSide : kGlyphSide,
                    std::max(summary_height, kGlyphSide));
  const bool clicked = ImGui::InvisibleButton("audio-mix", size);
  const ControlRect rect = last_item_rect();
  record_control("audio-mix");
  const ImVec2 min = rect.min;
  ImDrawList& list = *ImGui::GetWindowDrawList();
  if (ImGui::IsItemHovered()) {
    list.AddRectFilled(min, ImGui::GetItemRectMax(), kSpeakerHoverFill, kSpeakerHoverRounding);
    ImGui::SetTooltip("Choose which media groups you hear (multiple mix)");
  }
  // The icon is inset by 2 on each side of the glyph square.
  paint_speaker_icon(list, ImVec2(min.x + 2, min.y + 2), ImVec2(min.x + kGlyphSide - 2, min.y + kGlyphSide - 2),
                     audible, audible ? kSpeakerAudibleColour : kSpeakerMutedColour);
  if (!summary.empty()) {
    // Vertically centres the summary: it is offset by half of (size.y minus the text height).
    list.AddText(text.font(font), font.size, ImVec2(min.x + kGlyphSide + kSummaryGap, min.y + (size.y - summary_height) * 0.5f),
                 ImGui::GetColorU32(ImGuiCol_Text), summary.c_str());
  }
  open_popup_below_on_click("audio-mix-menu", clicked);
  // The popup is at least 160 wide, with no upper limit.
  ImGui::SetNextWindowSizeConstraints(ImVec2(160.0f, 0.0f), ImVec2(FLT_MAX, FLT_MAX));
  if (ImGui::BeginPopup("audio-mix-menu")) {
    audio_mix_choices(groups, actions);
    ImGui::EndPopup();
  }
  return rect;
}

}  // namespace tavio
