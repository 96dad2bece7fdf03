/*
 * Draws the transport bar's boat controls: a sailboat label, one coloured button per selected
 * slot, and a "+" button while unselected boats remain. Each slot button opens a menu to swap that
 * slot's boat or, with two or more slots, to remove it. The "+" opens a list of the boats not yet
 * selected. Every choice only queues an action and closes the popup. The rectangles of the slots
 * and of the add button are stored in controls and recorded by name for tests.
 */
#include "tavio/app/widgets/control_places.h"
#include "tavio/app/chrome/transport_controls.h"

#include <algorithm>
#include <string>

#include "present/overlay/lift_dark_colour.h"
#include "tavio/app/chrome/timeline_paint.h"
#include "tavio/app/widgets/menu_check_item.h"

namespace tavio {
namespace {

constexpr float kSlotBarHeight = 2.5f;

// A boat's own colour, lifted for the dark background, when its text is a valid colour.
std::optional<ImU32> own_label_colour(const BoatChoice& boat) {
  // Only a boat whose colour text parses gets its own label colour; other boats use the default
  // text colour.
  if (const std::optional<present::Rgb> own = present::parse_optional_colour(boat.colour)) {
    return gui_colour(present::lift_dark_colour(*own));
  }
  return std::nullopt;
}

// Linear search by key; returns null when the selection names a boat missing from the list.
const BoatChoice* find_boat(const std::vector<BoatChoice>& boats, const std::string& key) {
  const auto found = std::find_if(boats.begin(), boats.end(), [&](const BoatChoice& b) { return b.key == key; });
  return found == boats.end() ? nullptr : &*found;
}

}  // namespace

void open_popup_below_on_click(const char* id, bool clicked) {
  if (!clicked) return;
  ImGui::OpenPopup(id);
  // Sets the next popup window's position at the clicked item's lower-left corner, so it must come
  // right after that item and before BeginPopup.
  ImGui::SetNextWindowPos(ImVec2(ImGui::GetItemRectMin().x, ImGui::GetItemRectMax().y));
}

void boat_slot_choice_menu(std::size_t slot, const std::string& slot_key, const std::vector<BoatChoice>& boats,
                           std::size_t selected, std::vector<Action>& actions) {
  for (std::size_t i = 0; i < boats.size(); ++i) {
    const BoatChoice& boat = boats[i];
    ImGui::PushID(static_cast<int>(i));
    // The slot's current boat shows as checked; picking it still queues SetBoatSlot.
    if (menu_check_item({boat.name.c_str(), boat.key == slot_key, nullptr, own_label_colour(boat)}).clicked) {
      actions.push_back(action::SetBoatSlot{boat.key, slot});
      ImGui::CloseCurrentPopup();
    }
    ImGui::PopID();
  }
  // Removal is offered only with at least two slots, so the last one cannot be emptied.
  if (selected >= 2) {
    ImGui::Separator();
    if (menu_check_item({"— none —", false}).clicked) {
      actions.push_back(action::RemoveBoat{slot_key});
      ImGui::CloseCurrentPopup();
    }
  }
}

void add_boat_menu(const std::vector<const BoatChoice*>& candidates, std::vector<Action>& actions) {
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const BoatChoice& boat = *candidates[i];
    ImGui::PushID(static_cast<int>(i));
    const std::optional<ImU32> colour = own_label_colour(boat);
    if (colour) ImGui::PushStyleColor(ImGuiCol_Text, *colour);
    const bool clicked = ImGui::Button(boat.name.c_str());
    if (colour) ImGui::PopStyleColor();
    if (clicked) {
      actions.push_back(action::AddBoat{boat.key});
      ImGui::CloseCurrentPopup();
    }
    ImGui::PopID();
  }
}

void boats_popup(const GuiText& text, const WindowPassInputs& inputs, const TransportPlan& plan,
                 const TransportSpacing& spacing, std::vector<Action>& actions, TransportControls& controls) {
  // Without any boats, nothing is drawn, not even the label.
  if (inputs.boats.empty()) return;
  {
    FontScope font(text, kBoatNameFont);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("⛵");
  }
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Boats — shown in every pane of this document");

  const float p = spacing.padding;
  for (std::size_t i = 0; i < inputs.selection.size(); ++i) {
    const std::string& key = inputs.selection[i];
    const BoatChoice* boat = find_boat(inputs.boats, key);
    // A key not found among the boats is shown as its own text.
    const std::string& name = boat ? boat->name.str() : key;
    // The colour comes from the boat's own colour, the slot index and the palette, and is then
    // lifted for the dark background.
    const ImU32 colour = gui_colour(present::lift_dark_colour(
        present::boat_display_colour(boat ? boat->colour : std::nullopt, i, inputs.palette)));
    const std::string label = boat_slot_label(text, name, plan, spacing);
    ImGui::SameLine();
    // The nested ids give each slot its own "slot-menu" popup.
    ImGui::PushID("boat-slot");
    ImGui::PushID(static_cast<int>(i));
    bool clicked = false;
    {
      FontScope font(text, kBoatNameFont);
      ImGui::PushStyleColor(ImGuiCol_Text, colour);
      // When squeezed, a button takes the slot width minus padding on both sides; a width of 0
      // lets it fit its label.
      clicked = ImGui::Button(label.c_str(), ImVec2(plan.squeeze ? plan.slot_width - 2 * p : 0.0f, 0.0f));
      ImGui::PopStyleColor();
    }
    const ControlRect rect = last_item_rect();
    record_control("boat-slot:" + std::to_string(i));
    controls.slots.push_back(rect);
    // Draws a 2.5-pixel bar in the boat's colour along the bottom edge of the button.
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(rect.min.x, rect.max.y - kSlotBarHeight), rect.max, colour);
    open_popup_below_on_click("slot-menu", clicked);
    if (ImGui::BeginPopup("slot-menu")) {
      boat_slot_choice_menu(i, key, inputs.boats, inputs.selection.size(), actions);
      ImGui::EndPopup();
    }
    ImGui::PopID();
    ImGui::PopID();
  }

  std::vector<const BoatChoice*> candidates;
  for (const BoatChoice& boat : inputs.boats) {
    // Candidates are the boats whose key is not in the selection, in list order.
    if (std::find(inputs.selection.begin(), inputs.selection.end(), boat.key) == inputs.selection.end()) {
      candidates.push_back(&boat);
    }
  }
  // When every boat is selected, no "+" button is shown.
  if (candidates.empty()) return;
  ImGui::SameLine();
  bool clicked = false;
  {
    FontScope font(text, kTransportGlyphFont);
    clicked = ImGui::Button("+##add-boat");
  }
  controls.add_boat = last_item_rect();
  record_control("add-boat");
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Add a boat");
  open_popup_below_on_click("add-boat-menu", clicked);
  if (ImGui::BeginPopup("add-boat-menu")) {
    add_boat_menu(candidates, actions);
    ImGui::EndPopup();
  }
}

}  // namespace tavio
