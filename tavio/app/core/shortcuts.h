#pragma once
// The Ctrl shortcuts of the menu bar: each is the shortcut of a menu id, so a typed
// combination and a click on the item give the same action.

#include <array>
#include <cstdint>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

#include <SDL.h>

#include "tavio/app/core/action.h"
#include "tavio/app/core/menu_layer.h"

namespace tavio {

struct MenuShortcut {
  std::string_view id;
  std::uint16_t extra_modifiers = 0;  // besides Ctrl: KMOD_SHIFT, KMOD_ALT or KMOD_GUI bits
  SDL_Scancode key = SDL_SCANCODE_UNKNOWN;
  char typed = 0;  // the character the key types
};

// In matching order: the first row that matches wins.
inline constexpr std::array<MenuShortcut, 12> SHORTCUTS{{
    {"file.open", 0, SDL_SCANCODE_O, 'o'},
    {"file.save", 0, SDL_SCANCODE_S, 's'},
    {"file.save_as", KMOD_SHIFT, SDL_SCANCODE_S, 's'},
    {"edit.undo", 0, SDL_SCANCODE_Z, 'z'},
    {"edit.redo", 0, SDL_SCANCODE_Y, 'y'},
    {"edit.add_comment", KMOD_SHIFT, SDL_SCANCODE_C, 'c'},
    {"window.new_window", KMOD_SHIFT, SDL_SCANCODE_N, 'n'},
    {"pb.rate.1", 0, SDL_SCANCODE_1, '1'},
    {"pb.rate.2", 0, SDL_SCANCODE_2, '2'},
    {"pb.rate.3", 0, SDL_SCANCODE_3, '3'},
    {"app.settings", 0, SDL_SCANCODE_COMMA, ','},
    {"app.quit", 0, SDL_SCANCODE_Q, 'q'},
}};

// The modifier bits as sets: left and right keys count alike; lock keys are left out.
std::uint16_t modifier_set(std::uint16_t sdl_modifiers);

// The accelerator shown beside the item of `id`: Ctrl, the row's extra modifiers and its key.
// None for "app.quit" (Ctrl+Q works, but Exit shows no shortcut) and for ids without a row.
std::optional<Accelerator> accelerator_for_menu_id(std::string_view id);

// The action of the row whose character is `typed` (capital A-Z lowered) and whose modifiers
// are exactly Ctrl plus its extra ones; none when no row matches.
std::optional<Action> action_for_shortcut(char32_t typed, std::uint16_t modifiers,
                                          const std::vector<std::string>& recent);

}  // namespace tavio
