#pragma once
// The pending-action queue: requests are appended during a turn, with the window they came
// from, and the turn's drain executes the whole queue in order once.

#include <optional>
#include <string_view>

#include "tavio/app/core/action.h"
#include "tavio/platform/event_loop.h"

namespace tavio {

class App;
struct DocumentWindow;

// Appends the action aimed at that window.
void push_action(App& app, platform::WindowId window, Action action);

// For the last focused document window while it exists, else any document window, else the
// application as a whole.
void queue_command_for_document_window(App& app, Action action);

// What an action needs before it runs: the window it came from, an open document.
struct ActionNeeds {
  bool window = false;
  bool document = false;
  // A window target (a document or media window); the action looks the window up itself.
  bool window_target = false;
};
ActionNeeds action_needs(const Action& action);

// The word naming an action that changes the document ("rotate", "add comment", "undo" …) in
// its log lines; none for the others.
std::optional<std::string_view> document_change_word(const Action& action);

// What an executing action knows of where it came from.
struct ActionContext {
  App& app;
  platform::EventLoop& loop;
  ActionTarget target;
  // The invoking document window, when the target names one that is still open.
  DocumentWindow* window = nullptr;
  std::optional<platform::WindowId> window_id;

  // The invoking window's id while it is an open document window.
  std::optional<platform::WindowId> document_window_id() const {
    return window != nullptr ? window_id : std::nullopt;
  }
};

}  // namespace tavio
