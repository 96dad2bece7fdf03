/*
 * Draws two fixed panels each pass: a top bar kTopBarHeight high across the display, and a pane
 * area filling the rest below it. Each begin_panel is matched by End whether or not Begin reported
 * the window open. The top bar shows the title and playhead only while a document is open. The
 * pane area shows the welcome text only when no document is open and no layout is loading.
 */
#include "tavio/app/window_ui.h"

#include <imgui.h>

#include <cmath>

namespace tavio {
namespace {

// These flags keep the panels still, undecorated, free of mouse scrolling and unraised when
// clicked.
constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                         ImGuiWindowFlags_NoScrollWithMouse;

constexpr float kReadoutInset = 10.0f;
constexpr float kReadoutGap = 24.0f;

// A panel that covers `min`..`min + size` of the window.
bool begin_panel(const char* id, ImVec2 min, ImVec2 size, ImU32 background) {
  ImGui::SetNextWindowPos(min);
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, background);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  const bool open = ImGui::Begin(id, nullptr, kPanelFlags);
  // The pushed style is popped right after Begin, so it affects only this window's own frame.
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor();
  return open;
}

void welcome_panel(const platform::GuiFonts& fonts) {
  // 30% of the remaining height, rounded to 1/32 point: an available height of 601 gives 180.3,
  // times 32 is 5769.6, which rounds to 5770, giving 180.3125.
  const float space = std::round(ImGui::GetContentRegionAvail().y * 0.3f * 32.0f) / 32.0f;
  ImGui::Dummy(ImVec2(0, space));
  ImGui::PushFont(fonts.font(platform::FontStyle::Proportional, 16.0f));
  ImGui::TextUnformatted(kWelcomeText);
  ImGui::PopFont();
}

void top_bar_readout(const FrameInputs& inputs) {
  // Centres one text line vertically in the bar: a line height of 17 puts the text at y 8.5.
  ImGui::SetCursorPos(ImVec2(kReadoutInset, (kTopBarHeight - ImGui::GetTextLineHeight()) * 0.5f));
  ImGui::TextUnformatted(inputs.document_title.c_str());
  if (inputs.playhead_text) {
    ImGui::SameLine(0.0f, kReadoutGap);
    ImGui::TextUnformatted(inputs.playhead_text->c_str());
  }
}

}  // namespace

void document_window_ui(const FrameInputs& inputs, const platform::GuiFonts& fonts) {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  if (begin_panel("##topbar", ImVec2(0, 0), ImVec2(display.x, kTopBarHeight), IM_COL32(38, 38, 42, 255))) {
    // The transport and the window options take this bar; until then it reads the
    // document's title and the playhead.
    if (inputs.document_open) top_bar_readout(inputs);
  }
  // End is needed even when Begin returned false.
  ImGui::End();
  // Clamped so that a display shorter than the bar gives the pane area zero height rather than a
  // negative one.
  const float area_height = std::max(0.0f, display.y - kTopBarHeight);
  if (begin_panel("##panes", ImVec2(0, kTopBarHeight), ImVec2(display.x, area_height), IM_COL32(0, 0, 0, 0))) {
    if (!inputs.document_open && !inputs.loading_layout) welcome_panel(fonts);
  }
  ImGui::End();
}

}  // namespace tavio
