#pragma once
// The toolkit's own menu items answer to the pointer while a submenu opened from their menu
// (a BeginMenu beside them) holds the focus: the pointer moves from the submenu's title to the
// next item, which lights up, and the submenu closes. Every other item of that menu, a button
// or a check row, is blocked by the submenu instead: the first click on it only closes the
// submenu, and only a second click acts. Held around such an item, this gives it the menu
// items' rule.

struct ImGuiWindow;

namespace tavio {

class MenuItemHover {
 public:
  MenuItemHover();
  ~MenuItemHover();
  MenuItemHover(const MenuItemHover&) = delete;
  MenuItemHover& operator=(const MenuItemHover&) = delete;

 private:
  ImGuiWindow* submenu_ = nullptr;  // none while nothing is lent
  ImGuiWindow* focus_ = nullptr;
};

}  // namespace tavio
