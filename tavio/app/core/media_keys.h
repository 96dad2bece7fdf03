#pragma once
// The keys a media window acts on itself: arrows move the selection (Shift extends it),
// Ctrl+A selects every row, Delete or Backspace asks to remove the selected files and Escape
// closes the window.

#include <cstdint>
#include <variant>
#include <vector>

#include <SDL.h>

namespace tavio {

// A key going down (repeats too) with the modifiers held, as SDL's KMOD_ bits.
struct MediaKeyPress {
  SDL_Keycode key = SDLK_UNKNOWN;
  std::uint16_t modifiers = 0;
};

struct MediaMove {
  bool down = false;
  bool extend = false;
  bool operator==(const MediaMove&) const = default;
};
struct MediaSelectAll {
  bool operator==(const MediaSelectAll&) const = default;
};
using MediaSelectionCommand = std::variant<MediaMove, MediaSelectAll>;

struct MediaKeyCommands {
  std::vector<MediaSelectionCommand> selection;  // in typing order
  bool remove = false;
  bool escape = false;
};

MediaKeyCommands read_media_keys(const std::vector<MediaKeyPress>& presses);

}  // namespace tavio
