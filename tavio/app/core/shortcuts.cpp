/*
 * Maps between SHORTCUTS rows and menu actions both ways: the accelerator an item shows and the
 * action a typed key chooses, each built on Ctrl plus the row's extra modifiers.
 */
#include "tavio/app/core/shortcuts.h"

#include "tavio/app/core/menu_ids.h"

namespace tavio {

std::uint16_t modifier_set(std::uint16_t sdl_modifiers) {
  std::uint16_t set = 0;
  // Each SDL mask covers the left and right key, so holding either sets the whole mask; e.g. left
  // Shift alone becomes KMOD_SHIFT.
  if (sdl_modifiers & KMOD_SHIFT) set |= KMOD_SHIFT;
  if (sdl_modifiers & KMOD_CTRL) set |= KMOD_CTRL;
  if (sdl_modifiers & KMOD_ALT) set |= KMOD_ALT;
  if (sdl_modifiers & KMOD_GUI) set |= KMOD_GUI;
  return set;
}

std::optional<Accelerator> accelerator_for_menu_id(std::string_view id) {
  if (id == "app.quit") return std::nullopt;
  for (const MenuShortcut& row : SHORTCUTS) {
    if (row.id == id) return Accelerator{static_cast<std::uint16_t>(KMOD_CTRL | row.extra_modifiers), row.key};
  }
  return std::nullopt;
}

std::optional<Action> action_for_shortcut(char32_t typed, std::uint16_t modifiers,
                                          const std::vector<std::string>& recent) {
  if (typed >= U'A' && typed <= U'Z') typed += U'a' - U'A';
  const std::uint16_t held = modifier_set(modifiers);
  for (const MenuShortcut& row : SHORTCUTS) {
    if (static_cast<char32_t>(row.typed) != typed) continue;
    if ((row.extra_modifiers & ~(KMOD_SHIFT | KMOD_ALT | KMOD_GUI)) != 0) continue;
    // The set must match exactly: Ctrl+Shift+S picks file.save_as, because file.save asks for Ctrl
    // alone.
    if (held != (KMOD_CTRL | modifier_set(row.extra_modifiers))) continue;
    return action_for_menu_id(row.id, recent);
  }
  return std::nullopt;
}

}  // namespace tavio
