/*
 * Wraps toolkit controls so that each one, once drawn, is noted twice: through record_control
 * under a "pane:" label, and, when a test has installed an ItemTrace as ImGuiIO::UserData, with
 * its rectangle and disabled state. Hover texts that are actually shown go into the same trace.
 * Every wrapper draws first and notes afterwards, because note_item reads the last item's
 * rectangle and flags.
 */
#include "tavio/app/widgets/traced_items.h"

#include <imgui_internal.h>

#include "tavio/app/widgets/control_places.h"
#include "tavio/app/widgets/hover_text.h"
#include "tavio/app/widgets/menu_check_item.h"
#include "tavio/app/widgets/menu_item_hover.h"

namespace tavio {

ImGuiID pane_scoped_id(const char* word, std::uint64_t id) {
  // The word's id in the current scope seeds a hash over the id's bytes, so one word gives a
  // distinct id for each pane or split.
  return ImHashData(&id, sizeof id, ImGui::GetID(word));
}

ImVec2 rect_min(const present::Rect& rect) { return ImVec2(rect.x, rect.y); }
ImVec2 rect_max(const present::Rect& rect) { return ImVec2(rect.x + rect.width, rect.y + rect.height); }

namespace {

// Null when no test has installed a trace, which turns every noting into a no-op.
ItemTrace* installed_trace() { return static_cast<ItemTrace*>(ImGui::GetIO().UserData); }

}  // namespace

void note_item(const std::string& label) {
  record_control("pane:" + label);
  ItemTrace* trace = installed_trace();
  if (trace == nullptr) return;
  // Read from the toolkit's internal last-item flags, which are set while a disabled scope is
  // active.
  const bool disabled = (GImGui->LastItemData.InFlags & ImGuiItemFlags_Disabled) != 0;
  trace->items.push_back(TracedItem{label, ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), disabled});
}

void item_hover_text(bool enabled_item, const std::string& enabled, const std::string& disabled) {
  const std::string& text = enabled_item ? enabled : disabled;
  if (text.empty()) return;
  // A disabled item reports hover only when AllowWhenDisabled is passed.
  const ImGuiHoveredFlags flags = enabled_item ? ImGuiHoveredFlags_None : ImGuiHoveredFlags_AllowWhenDisabled;
  if (!hover_text(text, flags)) return;
  // Recorded only when hover_text reports that the text was shown.
  if (ItemTrace* trace = installed_trace()) trace->hover_texts.push_back(text);
}

bool traced_check_item(const char* label, bool ticked, const char* right_text) {
  const MenuCheckResponse row = menu_check_item(MenuCheckRow{label, ticked, right_text, std::nullopt});
  // Ticked rows are noted as "[x] label", so a test can see the tick state.
  note_item(ticked ? std::string("[x] ") + label : label);
  return row.clicked;
}

bool traced_button(const char* label, ImVec2 size) {
  bool clicked = false;
  {
    // A menu's buttons answer to the pointer as its items do.
    const MenuItemHover hover;
    // The MenuItemHover scope closes right after the button, so the focus it lent is settled
    // before the item is noted.
    clicked = ImGui::Button(label, size);
  }
  note_item(label);
  return clicked;
}

bool traced_checkbox(const char* label, bool* value) {
  const bool changed = ImGui::Checkbox(label, value);
  note_item(label);
  return changed;
}

bool traced_menu_item(const char* label, const char* shortcut) {
  const bool clicked = ImGui::MenuItem(label, shortcut);
  note_item(label);
  return clicked;
}

void traced_label(const char* text) {
  ImGui::TextUnformatted(text);
  note_item(text);
}

}  // namespace tavio
