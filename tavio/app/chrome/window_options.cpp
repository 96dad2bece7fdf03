/*
 * Draws the right end of a document window's transport row and hands the rest of the row to the
 * transport bar. window_options_bar places the ⚙ button and, when there is a label, the exports
 * toggle flush right, then returns the cursor to the row's start. The toggle keeps the
 * application's exports_popup_open in step with the toolkit's popup through a flag stored between
 * frames.
 */
#include "tavio/app/chrome/window_options.h"

#include <imgui_internal.h>

#include <algorithm>

#include "tavio/app/core/app.h"
#include "tavio/app/widgets/control_places.h"
#include "tavio/app/chrome/exports_popup.h"
#include "tavio/app/widgets/menu_check_item.h"
#include "tavio/app/chrome/panel_seams.h"

namespace tavio {
namespace {

constexpr const char* kOptionsMenu = "window-options-menu";
constexpr const char* kExportsPopup = "export_queue_popup";
constexpr float kMenuMinWidth = 190.0f;
constexpr float kExportsPopupMinWidth = 300.0f;

// The width the toolkit gives a button with this label: the text width plus frame padding on both
// sides, so room can be reserved before the button is drawn.
float button_width(const char* label) {
  return ImGui::CalcTextSize(label).x + 2.0f * ImGui::GetStyle().FramePadding.x;
}

void options_button(const GuiText& text, TimelineVisibility visibility, std::vector<Action>& actions) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  if (ImGui::Button("⚙")) ImGui::OpenPopup(kOptionsMenu);
  record_control("window-options");
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Window options");
  // The transport row runs along the bottom: the menu opens above the button.
  ImGui::SetNextWindowPos(ImVec2(at.x + ImGui::GetItemRectSize().x, at.y), ImGuiCond_Appearing, ImVec2(1.0f, 1.0f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(kMenuMinWidth, 0.0f), ImVec2(FLT_MAX, FLT_MAX));
  if (ImGui::BeginPopup(kOptionsMenu)) {
    window_options_menu(text, visibility, actions);
    ImGui::EndPopup();
  }
}

// The toggle reacts when the button goes down, before the toolkit closes the popup for that
// same click outside it; a popup the toolkit closed in this frame is not opened again.
void exports_toggle(App& app, const GuiText& text, const char* label) {
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID shown_key = ImGui::GetID("export-queue-shown");
  // Whether this function drew the popup body last frame, kept in the GUI state storage under an
  // ID of the current ID stack; drawn last frame but closed now means the toolkit closed it, and
  // the application's flag follows.
  const bool shown_before = storage->GetBool(shown_key, false);
  const bool open_now = ImGui::IsPopupOpen(kExportsPopup);
  const bool closed_by_toolkit = shown_before && !open_now;
  bool& flag = app.exports_popup_open;
  if (closed_by_toolkit) flag = false;

  const bool pressed = ImGui::ButtonEx(label, ImVec2(0, 0), ImGuiButtonFlags_PressedOnClick);
  record_control("exports-toggle");
  // Above the toggle, its right edge on the toggle's: the toggle sits at the row's right end.
  const ImVec2 at(ImGui::GetItemRectMax().x, ImGui::GetItemRectMin().y);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Exports — click to show or hide the queue");
  // Example: the popup is open and the toggle is clicked. The toolkit closes the popup on that
  // mouse-down, closed_by_toolkit clears the flag, and the press is ignored, so the popup stays
  // shut instead of opening again.
  if (pressed && !closed_by_toolkit) flag = !flag;

  if (flag && !open_now) ImGui::OpenPopup(kExportsPopup);
  ImGui::SetNextWindowPos(at, ImGuiCond_Always, ImVec2(1.0f, 1.0f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(kExportsPopupMinWidth, 0.0f), ImVec2(FLT_MAX, FLT_MAX));
  bool shown = false;
  if (ImGui::BeginPopup(kExportsPopup)) {
    if (flag) {
      present::ExportQueue* queue = app.exports ? app.exports->queue() : nullptr;
      std::optional<ExportQueueRequests> control;
      if (queue != nullptr) control.emplace(*queue);
      exports_popup(text, queue, running_photo_export(app), control ? &*control : nullptr);
      shown = true;
    } else {
      // A flag cleared while the toolkit still holds the popup open closes it here instead of
      // drawing it.
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }
  // Written every frame, so the next frame's check sees whether the body was drawn in this one.
  storage->SetBool(shown_key, shown);
}

}  // namespace

void window_options_menu(const GuiText& text, TimelineVisibility current, std::vector<Action>& actions) {
  {
    FontScope font(text, proportional(11.0f));
    ImGui::TextDisabled("This window");
    ImGui::TextDisabled("Timeline (T)");
  }
  struct Choice {
    const char* label;
    TimelineVisibility state;
    const char* place;
  };
  const Choice choices[] = {{"Full", TimelineVisibility::Full, "timeline-full"},
                            {"Collapsed", TimelineVisibility::Collapsed, "timeline-collapsed"},
                            {"Hidden", TimelineVisibility::Hidden, "timeline-hidden"}};
  // Picking a timeline state appends its action and closes the menu; the current state shows
  // ticked.
  for (const Choice& choice : choices) {
    const bool clicked = menu_check_item({choice.label, current == choice.state}).clicked;
    record_control(choice.place);
    if (clicked) {
      actions.push_back(action::SetTimelineVisibility{choice.state});
      ImGui::CloseCurrentPopup();
    }
  }
  if (ImGui::MenuItem("Reset overlay positions")) actions.push_back(action::ResetOverlayPositions{});
  record_control("reset-overlays");
  ImGui::Separator();
  if (ImGui::MenuItem("Settings…")) actions.push_back(action::OpenSettings{});
  record_control("settings");
}

std::optional<std::string> exports_toggle_text(const App& app) {
  const present::ExportQueue* queue = app.exports ? app.exports->queue() : nullptr;
  const bool photo = running_photo_export(app).has_value();
  // A running photo export counts once as listed and once as running, on top of the queue's jobs.
  const std::size_t listed = (queue != nullptr ? queue->jobs().size() : 0) + (photo ? 1 : 0);
  const std::size_t running = (queue != nullptr ? queue->running() : 0) + (photo ? 1 : 0);
  return present::exports_toggle_label(listed, running);
}

void window_options_bar(WindowPassInputs& inputs, const GuiText& text,
                        const std::function<void(float available)>& transport_bar) {
  App& app = inputs.app;
  const std::optional<std::string> toggle = exports_toggle_text(app);

  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 start = ImGui::GetCursorPos();
  const float right = ImGui::GetWindowContentRegionMax().x;
  const float gear = button_width("⚙");
  const float toggle_width = toggle ? button_width(toggle->c_str()) + style.ItemSpacing.x : 0.0f;

  // The buttons are placed from the content region's right edge leftward: the gear flush right,
  // the toggle just before it, its width already including one item spacing.
  ImGui::SetCursorPos(ImVec2(right - gear, start.y));
  options_button(text, inputs.timeline_visibility, inputs.actions);
  if (toggle) {
    ImGui::SetCursorPos(ImVec2(right - gear - toggle_width, start.y));
    exports_toggle(app, text, toggle->c_str());
  }
  ImGui::SetCursorPos(start);
  // The transport bar gets what lies left of the toggle less one spacing, never negative. Example:
  // right 800, start 8, gear 24, toggle 60 with its spacing, spacing 8 gives 800 − 8 − 24 − 60 − 8
  // = 700.
  transport_bar(std::max(0.0f, right - start.x - gear - toggle_width - style.ItemSpacing.x));
}

}  // namespace tavio
