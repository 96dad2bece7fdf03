/*
 * Turns a pass's key presses, in order, into selection commands and the remove and escape flags.
 * Each key is accepted only under its allowed modifier combination.
 */
#include "tavio/app/core/media_keys.h"

namespace tavio {
namespace {

constexpr std::uint16_t kShift = KMOD_SHIFT;
constexpr std::uint16_t kCtrl = KMOD_CTRL;
constexpr std::uint16_t kAlt = KMOD_ALT;
// Masking with these bits drops lock states such as Caps Lock and Num Lock, so they never block a
// shortcut.
constexpr std::uint16_t kHeld = KMOD_SHIFT | KMOD_CTRL | KMOD_ALT | KMOD_GUI;

}  // namespace

MediaKeyCommands read_media_keys(const std::vector<MediaKeyPress>& presses) {
  MediaKeyCommands commands;
  for (const MediaKeyPress& press : presses) {
    const std::uint16_t held = press.modifiers & kHeld;
    switch (press.key) {
      case SDLK_DOWN:
      case SDLK_UP:
        // Only Shift may be held here, so any held bit is Shift and `held != 0` means the move
        // extends the selection.
        if ((held & ~kShift) == 0) commands.selection.push_back(MediaMove{press.key == SDLK_DOWN, held != 0});
        break;
      case SDLK_a:
        if ((held & kCtrl) != 0 && (held & (kAlt | kShift)) == 0) commands.selection.push_back(MediaSelectAll{});
        break;
      case SDLK_DELETE:
      case SDLK_BACKSPACE:
        if (held == 0) commands.remove = true;
        break;
      case SDLK_ESCAPE: commands.escape = true; break;
      default: break;
    }
  }
  return commands;
}

}  // namespace tavio
