#pragma once
// The row of every menu that offers an on/off or one-of-several choice: a fixed check column
// at its left, so ticked and unticked rows keep their labels aligned, then the label, and an
// optional dimmed text against the right edge. The row changes nothing itself; the caller acts
// on a click (and closes its menu). Inside a disabled scope it is drawn disabled and cannot be
// clicked.

#include <imgui.h>

#include <optional>

namespace tavio {

struct MenuCheckResponse {
  bool hovered = false;
  bool clicked = false;
  ImVec2 min;
  ImVec2 max;
};

struct MenuCheckRow {
  const char* label = "";
  bool ticked = false;
  const char* right_text = nullptr;
  // The label's colour when it is not the style's text colour.
  std::optional<ImU32> label_colour;
  // A dash instead of the check mark: the choice holds for some of what the menu acts on.
  bool partly = false;
};

MenuCheckResponse menu_check_item(const MenuCheckRow& row);

// The check mark inside a check column of `side` points at `min`: an open polyline through
// the left middle, the bottom middle and the top right of the column's inner square.
void paint_check_mark(ImDrawList& list, ImVec2 min, float side, ImU32 colour);
// The dash of a partly applying choice, across the middle of the column's inner square.
void paint_check_dash(ImDrawList& list, ImVec2 min, float side, ImU32 colour);

}  // namespace tavio
