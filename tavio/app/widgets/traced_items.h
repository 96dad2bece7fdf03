#pragma once
// Small pieces the pane area, the headers and their menus, the metrics editor and the export
// dialog share: ids made from a word and a pane or split id, hover texts for enabled and
// disabled controls, and the controls noted for tests.

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "present/layout/geometry.h"
#include "tavio/app/widgets/gui_text.h"
#include "tavio/platform/gui_fonts.h"

namespace tavio {

// The GUI id of `word` combined with the 8 bytes of a pane or split id, in the current scope.
ImGuiID pane_scoped_id(const char* word, std::uint64_t id);

ImVec2 rect_min(const present::Rect& rect);
ImVec2 rect_max(const present::Rect& rect);

// The hover text of the last item: `enabled` while it can be used, `disabled` while it is
// drawn disabled (either may be empty for none).
void item_hover_text(bool enabled_item, const std::string& enabled, const std::string& disabled = {});

// A menu item that appends an action closes its menu.
template <class Item, class Value>
void append_and_close(std::vector<Item>& items, Value&& value) {
  items.emplace_back(std::forward<Value>(value));
  ImGui::CloseCurrentPopup();
}

// The menus' check row (menu_check_item), noted under its label with "[x] " in front while
// ticked; true when clicked.
bool traced_check_item(const char* label, bool ticked, const char* right_text = nullptr);

// A record of the pane controls drawn in a pass, with their rectangles and the hover texts
// shown, for a test that installs it as the GUI context's user data (ImGuiIO::UserData).
// Without one, noting does nothing.
struct TracedItem {
  std::string label;
  ImVec2 min;
  ImVec2 max;
  bool disabled = false;
};
struct ItemTrace {
  std::vector<TracedItem> items;
  std::vector<std::string> hover_texts;
};
// Notes the last item under `label`.
void note_item(const std::string& label);

// The toolkit's button, check box, menu item and label, noted under their text.
bool traced_button(const char* label, ImVec2 size = ImVec2(0, 0));
bool traced_checkbox(const char* label, bool* value);
bool traced_menu_item(const char* label, const char* shortcut);
void traced_label(const char* text);

}  // namespace tavio
