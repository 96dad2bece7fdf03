/*
 * Runs the actions queued during the turn against the application. The drain takes the whole queue
 * at once and skips any action whose needs, such as a live window, an open document or a window
 * target, are not met. Once the program is quitting, it also skips actions that change the
 * document. Each remaining action is dispatched by its variant alternative to an execute overload,
 * and media-window follow-ups run after every action. A compile-time check refuses a build in
 * which any alternative of Action lacks an executor.
 */
#include "tavio/app/turn/execute_action.h"

#include <utility>
#include <variant>
#include <vector>

#include "base/log.h"
#include "tavio/app/core/app.h"
#include "tavio/app/core/window_bookkeeping.h"

#include "tavio/app/commands/comment_actions.h"
#include "tavio/app/commands/document_actions.h"
#include "tavio/app/commands/help_actions.h"
#include "tavio/app/commands/layout_actions.h"
#include "tavio/app/commands/media_pane_actions.h"
#include "tavio/app/commands/media_structure_actions.h"
#include "tavio/app/commands/media_time_actions.h"
#include "tavio/app/commands/pane_setting_actions.h"
#include "tavio/app/commands/playback_actions.h"
#include "tavio/app/commands/settings_actions.h"
#include "tavio/app/commands/undo_actions.h"
#include "tavio/app/commands/window_actions.h"
#include "tavio/app/export/export_actions.h"
#include "tavio/app/import/add_media.h"
#include "tavio/app/import/relink_media.h"
#include "tavio/app/media_window/media_window_actions.h"
#include "tavio/app/media_window/media_windows.h"

namespace tavio {
namespace {

// True when an execute overload can be called with the context and a mutable reference to the
// alternative.
template <class T>
concept HasExecutor = requires(ActionContext& context, T& action) { execute(context, action); };

// The pointer parameter exists only to deduce the variant's alternatives, is never dereferenced,
// and the fold requires each alternative to have an executor.
template <class... T>
constexpr bool every_action_has_executor(std::variant<T...>*) {
  return (HasExecutor<T> && ...);
}

}  // namespace

// Every action has an executor of its own among the headers above.
static_assert(every_action_has_executor(static_cast<Action*>(nullptr)), "an action has no executor");

void execute_action(ActionContext& context, Action& action) {
  // The generic lambda picks the overload for the held alternative; the follow-ups then run after
  // each single action, not once per drain.
  std::visit([&](auto& variant) { execute(context, variant); }, action);
  apply_media_window_follow_ups(context.app);
}

void run_pending_actions(App& app, platform::EventLoop& loop) {
  // The queue is swapped for an empty one first, so actions queued by these executors land in the
  // fresh queue.
  std::vector<PendingAction> taken = std::exchange(app.pending_actions, {});
  if (taken.empty()) return;
  request_repaint_all(app);
  for (PendingAction& pending : taken) {
    // The context starts without a window; only a WindowTarget whose window still exists fills it
    // in.
    ActionContext context{app, loop, pending.target, nullptr, std::nullopt};
    if (const auto* target = std::get_if<WindowTarget>(&pending.target)) {
      context.window_id = target->id;
      if (auto found = app.windows.find(target->id); found != app.windows.end()) context.window = &found->second;
    }
    // Checks run in order: missing window, then missing document, then missing window target, and
    // each failure drops the action silently, except the maneuver export, which logs its lost
    // window.
    const ActionNeeds needs = action_needs(pending.action);
    if (needs.window && context.window == nullptr) {
      if (std::holds_alternative<action::ExportManeuverClips>(pending.action)) {
        base::log("tavio", "maneuver export: the invoking window is gone");
      }
      continue;
    }
    if (needs.document && !app.document) continue;
    if (needs.window_target && !context.window_id) continue;
    // Once the user agreed to quit, an edit would end the run unsaved and unasked: the
    // changes of the document wait no more. Saving still runs.
    if (app.quit) {
      // Only actions that have a change word are dropped while quitting; the others, saving
      // included, still execute.
      if (const auto word = document_change_word(pending.action)) {
        base::log("tavio", "{}: skipped, the program is quitting", *word);
        continue;
      }
    }
    execute_action(context, pending.action);
  }
}

}  // namespace tavio
