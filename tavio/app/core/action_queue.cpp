/*
 * Appends actions to the application's pending queue, each tagged with the window or application
 * it targets, and classifies actions by their position in the Action variant. The classification
 * gives what each action needs before it runs and which log word names a document change.
 * action_needs and document_change_word are pure lookups on action.index(), so reordering the
 * variant's alternatives shifts every case.
 */
#include "tavio/app/core/action_queue.h"

#include <utility>

#include "tavio/app/core/app.h"
#include "tavio/app/core/window_bookkeeping.h"

namespace tavio {

void push_action(App& app, platform::WindowId window, Action action) {
  app.pending_actions.push_back({WindowTarget{window}, std::move(action)});
}

void queue_command_for_document_window(App& app, Action action) {
  // With no focused document window, the action is queued for the application target instead, so
  // it is not dropped.
  const std::optional<platform::WindowId> target = focused_window(app);
  if (target) {
    push_action(app, *target, std::move(action));
  } else {
    app.pending_actions.push_back({AppTarget{}, std::move(action)});
  }
}

ActionNeeds action_needs(const Action& action) {
  switch (action.index()) {
    // Each returned triple fills ActionNeeds in declaration order: window, document,
    // window_target.
    case 6: case 10: case 11: case 12: case 40: case 41: case 42: case 44: case 61:
      return {false, true, false};
    case 18: case 22: case 31: case 50:
      return {true, false, false};
    case 23:
      // Tracking choices change the layout of the document's map; the free view only the window.
      return {true, std::get<action::SetMapFollow>(action).follow != 2, false};
    case 9: case 19: case 20: case 21: case 24: case 25: case 26: case 27: case 28: case 29: case 30:
    case 34: case 35: case 36: case 37: case 38: case 39: case 43: case 45: case 46: case 48: case 49:
      return {true, true, false};
    case 32: case 33:
      return {false, false, true};
    default:
      // The rest run without a window or document, or check and report what they miss
      // themselves (the media and comment edits).
      return {false, false, false};
  }
}

std::optional<std::string_view> document_change_word(const Action& action) {
  // Indices not listed give nullopt, so those actions log with no change word.
  switch (action.index()) {
    case 48: return "rotate";
    case 49: return "offset";
    case 52: return "remove media";
    case 53: return "move media";
    case 54: return "remove media group";
    case 55: return "add media group";
    case 56: return "add media";
    case 57: return "media time";
    case 58: return "rename media group";
    case 59: return "add comment";
    case 60: return "delete comment";
    case 62: return "undo";
    case 63: return "redo";
    default: return std::nullopt;
  }
}

}  // namespace tavio
