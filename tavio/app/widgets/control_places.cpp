#include "tavio/app/widgets/control_places.h"

#include <imgui_internal.h>

#include <map>

#include "base/utf8.h"

namespace tavio {
namespace {

struct Place {
  ControlRect rect;
  int frame = 0;
  // False when its window was hidden in that pass: a popup's first pass lays it out unseen,
  // before the popup is put in its place, so the rectangle is not yet where a click finds it.
  bool seen = true;
};

// Only the UI thread draws, so the places need no lock.
std::map<ImGuiContext*, std::map<std::string, Place, std::less<>>>& places() {
  static std::map<ImGuiContext*, std::map<std::string, Place, std::less<>>> all;
  return all;
}

}  // namespace

std::string text_control_name(std::string_view word, std::string_view text) {
  constexpr std::size_t kNamedCodePoints = 64;
  std::string name(word);
  name += base::utf8_head(text, kNamedCodePoints);
  return name;
}

ControlRect last_item_rect() { return {true, ImGui::GetItemRectMin(), ImGui::GetItemRectMax()}; }

void record_control_rect(std::string_view name, ImVec2 min, ImVec2 max) {
  ImGuiContext* context = ImGui::GetCurrentContext();
  if (context == nullptr) return;
  auto& named = places()[context];
  auto found = named.find(name);
  if (found == named.end()) found = named.emplace(std::string(name), Place{}).first;
  const ImGuiWindow* window = context->CurrentWindow;
  found->second = {ControlRect{true, min, max}, context->FrameCount, window == nullptr || !window->Hidden};
}

void record_control(std::string_view name, bool selected) {
  const ControlRect item = last_item_rect();
  record_control_rect(name, item.min, item.max);
  ImGuiContext* context = ImGui::GetCurrentContext();
  if (context == nullptr) return;
  ControlRect& recorded = places()[context].find(name)->second.rect;
  recorded.active = ImGui::IsItemActive();
  recorded.selected = selected;
}

std::optional<ControlRect> control_place(ImGuiContext* context, std::string_view name) {
  const auto in_context = places().find(context);
  if (in_context == places().end()) return std::nullopt;
  const auto found = in_context->second.find(name);
  // The latest pass has ended, so its frame count is the context's.
  if (found == in_context->second.end() || found->second.frame < context->FrameCount) return std::nullopt;
  return found->second.rect;
}

std::vector<std::pair<std::string, ControlRect>> controls_drawn(ImGuiContext* context) {
  std::vector<std::pair<std::string, ControlRect>> drawn;
  const auto in_context = places().find(context);
  if (in_context == places().end()) return drawn;
  for (const auto& [name, place] : in_context->second) {
    if (place.frame >= context->FrameCount && place.seen) drawn.emplace_back(name, place.rect);
  }
  return drawn;
}

std::vector<std::string> open_popups(ImGuiContext* context) {
  std::vector<std::string> names;
  if (context == nullptr) return names;
  for (const ImGuiPopupData& popup : context->OpenPopupStack) {
    names.push_back(popup.Window != nullptr ? popup.Window->Name : "(opening)");
  }
  return names;
}

std::vector<std::string> shown_tooltips(ImGuiContext* context) {
  std::vector<std::string> names;
  if (context == nullptr) return names;
  for (const ImGuiWindow* window : context->Windows) {
    if ((window->Flags & ImGuiWindowFlags_Tooltip) != 0 && window->Active && !window->Hidden) {
      names.push_back(window->Name);
    }
  }
  return names;
}

}  // namespace tavio
