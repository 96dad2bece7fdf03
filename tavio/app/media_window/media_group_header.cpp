/*
 * Draws the media window's header row and the files' context menu with Dear ImGui. None of the
 * controls changes the document. Each click only sets a field of view.requests, which the caller
 * handles after the pass. The shown group's entry is found by index in view.groups, and every
 * command that needs it is disabled when it is missing. The ⚙ menu and the files menu are popups
 * that are opened by id and drawn on each pass while they stay open.
 */
#include "tavio/app/media_window/media_group_header.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "base/unicode_space.h"
#include "present/media_window/media_cell_texts.h"
#include "present/media_window/media_group_texts.h"
#include "tavio/app/widgets/control_places.h"
#include "tavio/app/widgets/hover_text.h"
#include "tavio/app/widgets/speaker_icon.h"

namespace tavio {
namespace {

constexpr float kHeaderSpacing = 6.0f;
constexpr float kSwitcherWidth = 240.0f;
constexpr float kNameFieldWidth = 240.0f;
constexpr const char* kGroupMenu = "media_group_menu";
constexpr const char* kFilesMenu = "media_files_menu";
constexpr ImU32 kSummaryText = IM_COL32(140, 140, 140, 255);

// Gives null when no group is shown or the snapshot's index falls outside view.groups; for
// example, index 3 with three entries yields null rather than reading past the end.
const MediaGroupEntry* current_entry(const MediaWindowView& view) {
  const std::optional<std::size_t> shown = view.snapshot.shown_group;
  if (!shown || *shown >= view.groups.size()) return nullptr;
  return &view.groups[*shown];
}

// The name editor: ends when it loses the keyboard, with the trimmed name unless Escape was
// pressed or nothing but blanks is left.
void group_name_editor(MediaWindowView& view) {
  // Requires view.window.rename to be engaged; media_group_header calls this only in that case.
  GroupRenameState& rename = *view.window.rename;
  ImGui::SetNextItemWidth(kNameFieldWidth);
  // Focus is requested once, on the first pass of an edit, so later passes do not keep pulling the
  // keyboard back into the field.
  if (rename.focus_requested) {
    ImGui::SetKeyboardFocusHere();
    rename.focus_requested = false;
  }
  ImGui::InputTextWithHint("##media-group-name", "Group name", &rename.name, ImGuiInputTextFlags_AutoSelectAll);
  record_control("media-group-name");
  // On every pass before the field loses focus, the function returns here with the text kept in
  // rename.name.
  if (!ImGui::IsItemDeactivated()) return;
  // Escape is read in the same pass that the field deactivates, which tells a cancel apart from
  // Enter or a click elsewhere.
  const bool cancelled = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
  const std::string name(base::trim_unicode_white_space(rename.name));
  if (!cancelled && !name.empty()) view.requests.rename_commit = std::pair{name, rename.group};
  // The editor closes whether or not a rename was requested, so the switcher shows again on the
  // next pass.
  view.window.rename.reset();
}

void media_group_switcher(MediaWindowView& view, const MediaGroupEntry* current) {
  const bool any = !view.groups.empty();
  // With no current group, the combo shows a placeholder that depends on whether a document is
  // open.
  std::string shown = current ? current->label : std::string(present::no_group_shown_text(view.snapshot.document_open));
  ImGui::BeginDisabled(!any);
  ImGui::SetNextItemWidth(kSwitcherWidth);
  {
    // The font is pushed and popped in this window: popped inside the open list's own window,
    // it would take that window's texture and the list's lines could not be drawn.
    FontScope font(view.text, proportional(13.0f));
    if (ImGui::BeginCombo("##media-group-switcher", shown.c_str())) {
      for (std::size_t i = 0; i < view.groups.size(); ++i) {
        const MediaGroupEntry& entry = view.groups[i];
        ImGui::PushID(static_cast<int>(i));
        // Entries are compared by group reference, not by position, to mark the current one.
        const bool is_current = current && entry.group == current->group;
        if (ImGui::Selectable(present::group_switcher_line(entry.label, entry.file_count).c_str(), is_current)) {
          view.requests.group_switch = entry.group;
        }
        record_control("media-group:" + entry.label);
        ImGui::PopID();
      }
      ImGui::EndCombo();
    }
  }
  ImGui::EndDisabled();
  record_control("media-group-switcher");
  if (any) {
    hover_text(present::kSwitcherHover);
  } else {
    // AllowWhenDisabled lets the disabled combo still explain why it cannot be used.
    hover_text(present::group_command_refusal(view.snapshot.document_open), ImGuiHoveredFlags_AllowWhenDisabled);
  }
}

// A group command of the ⚙ menu: it needs a document and a shown group.
bool group_command_button(const char* label, bool enabled, bool document_open) {
  ImGui::BeginDisabled(!enabled);
  const bool clicked = ImGui::Selectable(label);
  ImGui::EndDisabled();
  if (!enabled) hover_text(present::group_command_refusal(document_open), ImGuiHoveredFlags_AllowWhenDisabled);
  // The enabled check keeps a click on a disabled row from returning true.
  return clicked && enabled;
}

// `anchor`: the bottom-left corner of the ⚙ button, where the menu opens as a menu would.
void media_group_menu(MediaWindowView& view, const MediaGroupEntry* current, ImVec2 anchor) {
  // ImGuiCond_Appearing places the popup only when it opens, so it does not move on later passes.
  ImGui::SetNextWindowPos(anchor, ImGuiCond_Appearing);
  ImGui::SetNextWindowSizeConstraints(ImVec2(190, 0), ImVec2(FLT_MAX, FLT_MAX));
  if (!ImGui::BeginPopup(kGroupMenu)) return;
  const bool enabled = view.snapshot.document_open && current != nullptr;
  if (group_command_button("Rename Group…", enabled, view.snapshot.document_open)) {
    view.requests.rename_start = true;
    ImGui::CloseCurrentPopup();
  }
  record_control("media-rename-group");
  ImGui::Separator();
  if (group_command_button("Delete Group", enabled, view.snapshot.document_open)) {
    // current is non-null here because enabled requires it.
    view.requests.delete_group = current->group;
    ImGui::CloseCurrentPopup();
  }
  record_control("media-delete-group");
  ImGui::EndPopup();
}

// The group's span and file count at the right end of the row, drawn from the right.
void group_span_summary(MediaWindowView& view) {
  const MediaFrameSnapshot& snapshot = view.snapshot;
  const std::vector<std::string> items = present::group_summary_items(
      snapshot.span, snapshot.event_zone, snapshot.shown_group.has_value(), snapshot.rows().size());
  if (items.empty()) return;
  FontScope font(view.text, proportional(11.0f));
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  float width = 0;
  for (const std::string& item : items) width += ImGui::CalcTextSize(item.c_str()).x + spacing;
  // The start x is the right edge minus the total width plus one spacing, since the last item has
  // no gap after it. With widths 50 and 30 and spacing 6, width is 92 and the row starts 86 before
  // the edge. The max with the cursor keeps the summary from overlapping the controls on narrow
  // windows.
  ImGui::SameLine(std::max(ImGui::GetWindowContentRegionMax().x - width + spacing, ImGui::GetCursorPosX()));
  ImGui::PushStyleColor(ImGuiCol_Text, kSummaryText);
  // Items are drawn in reverse, so the list's last item is leftmost and its first item ends at the
  // right edge.
  for (auto item = items.rbegin(); item != items.rend(); ++item) {
    if (item != items.rbegin()) ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(item->c_str());
  }
  ImGui::PopStyleColor();
}

}  // namespace

void media_group_header(MediaWindowView& view) {
  // The narrower horizontal spacing covers the whole row and is popped at the end of this
  // function.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(kHeaderSpacing, ImGui::GetStyle().ItemSpacing.y));
  ImGui::AlignTextToFramePadding();
  const MediaGroupEntry* current = current_entry(view);
  if (view.window.rename) {
    group_name_editor(view);
  } else {
    media_group_switcher(view, current);
  }

  ImGui::SameLine();
  const bool document_open = view.snapshot.document_open;
  ImGui::BeginDisabled(!document_open);
  if (ImGui::Button("New Group…") && document_open) view.requests.new_group = true;
  ImGui::EndDisabled();
  record_control("media-new-group");
  hover_text(document_open ? present::kNewGroupHover : present::kNoDocumentRefusal,
             ImGuiHoveredFlags_AllowWhenDisabled);

  ImGui::SameLine();
  if (ImGui::Button("⚙")) ImGui::OpenPopup(kGroupMenu);
  // The anchor is taken right after the button, before any later item replaces the last-item
  // rectangle.
  const ImVec2 gear_anchor(ImGui::GetItemRectMin().x, ImGui::GetItemRectMax().y);
  record_control("media-group-gear");
  hover_text(present::kGroupMenuHover);
  media_group_menu(view, current, gear_anchor);

  // The speaker appears only when the shown group has something that can play.
  if (current && current->source_key) {
    ImGui::SameLine();
    if (speaker_toggle_button("media-group-speaker", current->audible)) {
      view.requests.audible_toggle = *current->source_key;
    }
    hover_text(present::group_audible_hover(current->audible));
  }
  group_span_summary(view);
  ImGui::PopStyleVar();
}

void selection_context_menu(MediaWindowView& view, bool open) {
  // A secondary click opens the popup once; on later passes BeginPopup keeps drawing it until it
  // closes.
  if (open) ImGui::OpenPopup(kFilesMenu);
  ImGui::SetNextWindowSizeConstraints(ImVec2(220, 0), ImVec2(FLT_MAX, FLT_MAX));
  if (!ImGui::BeginPopup(kFilesMenu)) return;
  const std::size_t selected = view.window.selection.selected.size();
  const MediaGroupEntry* current = current_entry(view);
  // This constraint applies to the "Move" submenu's window, separate from the one set for the
  // popup above.
  ImGui::SetNextWindowSizeConstraints(ImVec2(200, 0), ImVec2(FLT_MAX, FLT_MAX));
  if (ImGui::BeginMenu(present::move_files_title(selected).c_str())) {
    bool any = false;
    for (std::size_t i = 0; i < view.groups.size(); ++i) {
      const MediaGroupEntry& entry = view.groups[i];
      // The group already shown is not offered as a destination.
      if (current && shows_group(current->group, entry.group)) continue;
      any = true;
      ImGui::PushID(static_cast<int>(i));
      if (ImGui::Selectable(present::group_switcher_line(entry.label, entry.file_count).c_str())) {
        view.requests.move = action::MoveDestinationExisting{entry.group};
      }
      record_control("media-move-to-" + entry.label);
      ImGui::PopID();
    }
    if (any) ImGui::Separator();
    if (ImGui::Selectable("New Group…##move")) {
      // The new group's name is derived from the existing labels so that it is distinct from them.
      view.requests.move = action::MoveDestinationNewGroup{present::next_group_name(view.snapshot.group_labels)};
    }
    record_control("media-move-to-new-group");
    ImGui::EndMenu();
  } else {
    record_control("media-move-menu");
  }
  ImGui::Separator();
  if (ImGui::Selectable(present::remove_files_title(selected).c_str())) view.requests.remove_files = true;
  record_control("media-remove-files");
  if (view.requests.move) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

}  // namespace tavio
