/*
 * Maps one key press to at most one document-window action by trying rules in a fixed order:
 * text-field capture, the repeat filter, Space, Alt+C, pane keys, arrows, F11 and then timeline
 * keys. A pane key returns a Decided wrapper, so a matching key whose target pane is absent ends
 * the search with no action instead of falling to the timeline rules.
 */
#include "tavio/app/core/key_rules.h"

#include "base/number_text.h"
#include "tavio/app/core/shortcuts.h"

namespace tavio {
namespace {

// A pane key whose pane is missing does nothing, and no later rule is tried.
struct Decided {
  std::optional<Action> action;
};

std::optional<Decided> pane_key(const std::string& text, std::uint16_t held, const KeyContext& context) {
  // Shift is allowed so that a '+' typed with Shift still zooms; any other modifier leaves the
  // text to later rules.
  if (text.size() != 1 || (held & ~KMOD_SHIFT) != 0) return std::nullopt;
  const char c = text[0];
  if (c == '+' || c == '-') {
    if (!context.map_pane) return Decided{};
    // '+' doubles the map zoom and '-' halves it.
    return Decided{action::ZoomMap{*context.map_pane, c == '+' ? 2.0 : 0.5}};
  }
  // The rotation and fit letters need no modifiers at all; Shift+L gives "L" with Shift held and
  // returns none here, and no timeline rule matches it either.
  if (held != 0) return std::nullopt;
  std::int32_t degrees = 0;
  switch (c) {
    case 'L': case 'l': degrees = -90; break;
    case 'R': case 'r': degrees = 90; break;
    case 'F': case 'f': degrees = 180; break;
    case 'Z': case 'z': {
      if (!context.fit_pane) return Decided{};
      const present::PaneFit next =
          context.fit_pane->fit == present::PaneFit::Fill ? present::PaneFit::Fit : present::PaneFit::Fill;
      return Decided{action::SetPaneFit{context.fit_pane->pane, next}};
    }
    default: return std::nullopt;
  }
  // L, R and F share the rotation target, turning by -90, +90 or 180 degrees.
  if (!context.rotation_pane) return Decided{};
  return Decided{action::RotateMedia{*context.rotation_pane, degrees}};
}

std::optional<Action> seek_to(std::optional<double> time) {
  if (!time) return std::nullopt;
  return action::SeekTo{*time};
}

std::optional<Action> timeline_key(const std::string& text, std::uint16_t held, const KeyContext& context) {
  if (text.empty() || (held & ~KMOD_SHIFT) != 0) return std::nullopt;
  const present::TimelineModel* timeline = context.timeline;
  const double t = context.playhead;
  // "0" zooms to the whole timeline even without a document.
  if (text == "0") return action::ZoomTimelineToAll{};
  if (text == "O" || text == "o" || text == "[") return timeline ? seek_to(timeline->previous_band_edge_before(t)) : std::nullopt;
  if (text == "P" || text == "p" || text == "]") return timeline ? seek_to(timeline->next_band_edge_after(t)) : std::nullopt;
  if (text == "T" || text == "t") return action::SetTimelineVisibility{present::cycled(context.timeline_visibility)};
  if (text == ",") return timeline ? seek_to(timeline->previous_comment_before(t)) : std::nullopt;
  if (text == ".") return timeline ? seek_to(timeline->next_comment_after(t)) : std::nullopt;
  // A decimal number picks a race by its 1-based index, so "3" with two races gives nothing; "0"
  // never reaches this check.
  if (const std::optional<std::uint64_t> n = base::read_unsigned_decimal(text)) {
    if (timeline && *n >= 1 && *n <= timeline->races.size()) return action::ZoomTimelineToRace{*n};
  }
  return std::nullopt;
}

}  // namespace

NamedKey named_key(SDL_Keycode key) {
  switch (key) {
    case SDLK_SPACE: return NamedKey::Space;
    case SDLK_LEFT: return NamedKey::ArrowLeft;
    case SDLK_RIGHT: return NamedKey::ArrowRight;
    case SDLK_F11: return NamedKey::F11;
    default: return NamedKey::None;
  }
}

std::optional<Action> single_key_action(const KeyPress& press, const KeyContext& context) {
  const std::uint16_t held = modifier_set(press.modifiers);
  const bool arrow = press.named == NamedKey::ArrowLeft || press.named == NamedKey::ArrowRight;
  // A focused text field takes every key but F11.
  if (context.text_field_focused && press.named != NamedKey::F11) return std::nullopt;
  // Holding an arrow keeps seeking; nothing else repeats.
  if (press.repeat && !arrow) return std::nullopt;
  if (press.named == NamedKey::Space && held == 0) return action::TogglePlayPause{};
  // Alt+C sets the fit pane back to Fit whatever its current fit is.
  if (press.named == NamedKey::None && press.text.empty() && press.physical == SDL_SCANCODE_C && held == KMOD_ALT) {
    if (!context.fit_pane) return std::nullopt;
    return action::SetPaneFit{context.fit_pane->pane, present::PaneFit::Fit};
  }
  if (press.named == NamedKey::None) {
    if (auto decided = pane_key(press.text, held, context)) return decided->action;
  }
  if (arrow) {
    double factor = 0;
    // Example: Shift+Right seeks by +0.1, Ctrl+Left by -10 and Ctrl+Shift+Left by -10, while Alt
    // with an arrow gives nothing.
    if (held == 0) factor = 1.0;
    else if (held == KMOD_SHIFT) factor = 0.1;
    else if (held == KMOD_CTRL || held == (KMOD_CTRL | KMOD_SHIFT)) factor = 10.0;
    else return std::nullopt;
    return action::SeekBy{(press.named == NamedKey::ArrowLeft ? -1.0 : 1.0) * factor};
  }
  if (press.named == NamedKey::F11 && held == 0) return action::ToggleFullscreen{};
  // Only text presses reach the timeline keys; named keys that no earlier rule took give nothing.
  if (press.named == NamedKey::None) return timeline_key(press.text, held, context);
  return std::nullopt;
}

}  // namespace tavio
