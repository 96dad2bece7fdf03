#include "tavio/app/widgets/menu_item_hover.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace tavio {
namespace {

// The submenu that `menu`, the popup being drawn, opened and that is open above it; none when
// there is none.
ImGuiWindow* open_submenu_of(const ImGuiContext& g, const ImGuiWindow* menu) {
  if (menu == nullptr || (menu->Flags & ImGuiWindowFlags_Popup) == 0) return nullptr;
  if (g.OpenPopupStack.Size <= g.BeginPopupStack.Size) return nullptr;
  ImGuiWindow* above = g.OpenPopupStack[g.BeginPopupStack.Size].Window;
  if (above == nullptr || (above->Flags & ImGuiWindowFlags_ChildMenu) == 0 || above->ParentWindow != menu) {
    return nullptr;
  }
  return above;
}

}  // namespace

MenuItemHover::MenuItemHover() {
  ImGuiContext* context = ImGui::GetCurrentContext();
  if (context == nullptr) return;
  ImGuiContext& g = *context;
  submenu_ = open_submenu_of(g, g.CurrentWindow);
  if (submenu_ == nullptr) return;
  // As the toolkit's menu items do: the focus is lent to the menu while the item is drawn.
  focus_ = g.NavWindow;
  g.NavWindow = g.CurrentWindow;
}

MenuItemHover::~MenuItemHover() {
  if (submenu_ == nullptr) return;
  ImGuiContext& g = *ImGui::GetCurrentContext();
  // A press on the item closed the submenu and gave the menu the focus, which it keeps: the
  // release that ends the click must find the item answering still.
  if (open_submenu_of(g, g.CurrentWindow) == submenu_) g.NavWindow = focus_;
}

}  // namespace tavio
