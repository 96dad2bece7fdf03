#pragma once
// The single keys of a document window: play and pause, seeking, timeline zoom and the views
// of panes. Judged on their own from the press and what the window shows; the first rule that
// applies decides, and a rule may decide that nothing happens.

#include <cstdint>
#include <optional>
#include <string>

#include <SDL.h>

#include "present/layout/pane_options.h"
#include "present/timeline/timeline_model.h"
#include "tavio/app/core/action.h"

namespace tavio {

enum class NamedKey { None, Space, ArrowLeft, ArrowRight, F11 };

// One key press: a named key, or the character text it typed (which arrives after the key
// itself), with its physical key, auto-repeat flag and the window's modifiers at the press.
struct KeyPress {
  NamedKey named = NamedKey::None;
  std::string text;
  SDL_Scancode physical = SDL_SCANCODE_UNKNOWN;
  bool repeat = false;
  std::uint16_t modifiers = 0;
};

NamedKey named_key(SDL_Keycode key);

// The pane a pane key acts on, with what the toggle needs of it.
struct FitTarget {
  PaneId pane = 0;
  present::PaneFit fit = present::PaneFit::Fit;
};

// What the rules need of the window and the open document.
struct KeyContext {
  bool text_field_focused = false;
  // The open document's timeline; null without a document.
  const present::TimelineModel* timeline = nullptr;
  double playhead = 0;
  TimelineVisibility timeline_visibility = TimelineVisibility::Full;
  std::optional<FitTarget> fit_pane;
  std::optional<PaneId> map_pane;
  std::optional<PaneId> rotation_pane;
};

std::optional<Action> single_key_action(const KeyPress& press, const KeyContext& context);

}  // namespace tavio
