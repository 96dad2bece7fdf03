/*
 * Wraps Dear ImGui widgets so that each one, right after it is drawn, records its label, screen
 * rectangle and disabled state into an ItemTrace that a caller has installed as ImGui's IO user
 * data. With no trace installed, the recording is skipped and each wrapper acts as the plain ImGui
 * call. Tooltip texts that are actually shown are recorded in the same trace. Small helpers give
 * per-pane widget ids, convert a present::Rect into ImGui corners, and open a font scope only when
 * fonts exist.
 */
#include "tavio/app/panes/pane_widgets.h"

#include <imgui_internal.h>

namespace tavio {

// Hashes the bytes of the 64-bit id, seeded with the word's id, so one word gives a distinct ImGui
// id in each pane and one pane gets a distinct id for each word.
ImGuiID pane_scoped_id(const char* word, std::uint64_t id) {
  return ImHashData(&id, sizeof id, ImGui::GetID(word));
}

ImVec2 rect_min(const present::Rect& rect) { return ImVec2(rect.x, rect.y); }
// The far corner is the origin plus the size; for example, x=10 and width=5 give a right edge of
// 15.
ImVec2 rect_max(const present::Rect& rect) { return ImVec2(rect.x + rect.width, rect.y + rect.height); }

// With no fonts, font_ stays empty and the scope changes nothing.
FontScope::FontScope(const platform::GuiFonts* fonts, float size) {
  if (fonts != nullptr) font_.emplace(*fonts, size);
}

namespace {

// Reads the IO user-data slot as the trace, so anything stored there must be an ItemTrace or null.
ItemTrace* installed_trace() { return static_cast<ItemTrace*>(ImGui::GetIO().UserData); }

}  // namespace

void note_item(const std::string& label) {
  ItemTrace* trace = installed_trace();
  if (trace == nullptr) return;
  // Reads the disabled flag from ImGui's internal data for the last item, so note_item must run
  // right after the widget it describes.
  const bool disabled = (GImGui->LastItemData.InFlags & ImGuiItemFlags_Disabled) != 0;
  trace->items.push_back(TracedItem{label, ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), disabled});
}

void item_hover_text(bool enabled_item, const std::string& enabled, const std::string& disabled) {
  const std::string& text = enabled_item ? enabled : disabled;
  // An empty text means this state has no tooltip.
  if (text.empty()) return;
  // ImGui does not report a disabled item as hovered unless AllowWhenDisabled is given, so the
  // disabled text needs that flag to appear.
  const ImGuiHoveredFlags flags = enabled_item ? ImGuiHoveredFlags_None : ImGuiHoveredFlags_AllowWhenDisabled;
  if (!ImGui::IsItemHovered(flags)) return;
  ImGui::SetTooltip("%s", text.c_str());
  if (ItemTrace* trace = installed_trace()) trace->hover_texts.push_back(text);
}

bool check_row(const char* label, bool ticked, const char* right_text) {
  const bool clicked = ImGui::MenuItem(label, right_text, ticked);
  // Ticked rows are recorded with an "[x] " prefix, so the trace shows the tick state as well as
  // the label.
  note_item(ticked ? std::string("[x] ") + label : label);
  return clicked;
}

bool traced_button(const char* label, ImVec2 size) {
  const bool clicked = ImGui::Button(label, size);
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

bool speaker_toggle(const char* id, bool audible) {
  // The 20×16 invisible button only takes clicks and hover; the icon is drawn over its rectangle
  // afterwards.
  const bool clicked = ImGui::InvisibleButton(id, ImVec2(20, 16));
  note_item(audible ? "speaker on" : "speaker off");
  ImDrawList& list = *ImGui::GetWindowDrawList();
  const ImVec2 min = ImGui::GetItemRectMin();
  if (ImGui::IsItemHovered()) list.AddRectFilled(min, ImGui::GetItemRectMax(), ImGui::GetColorU32(ImGuiCol_ButtonHovered), 2);
  const ImU32 colour = audible ? IM_COL32(110, 200, 110, 255) : IM_COL32(130, 130, 130, 255);
  // A speaker: a small box and a cone, with a wave while audible.
  const ImVec2 o(min.x + 2, min.y + 2);
  list.AddRectFilled(ImVec2(o.x + 1, o.y + 4), ImVec2(o.x + 5, o.y + 8), colour);
  list.AddTriangleFilled(ImVec2(o.x + 4, o.y + 6), ImVec2(o.x + 10, o.y), ImVec2(o.x + 10, o.y + 12), colour);
  if (audible) list.AddBezierQuadratic(ImVec2(o.x + 12, o.y + 2), ImVec2(o.x + 16, o.y + 6), ImVec2(o.x + 12, o.y + 10), colour, 1.5f);
  return clicked;
}

}  // namespace tavio
