/*
 * Runs one action by dispatching its variant alternative to the matching execute overload, then
 * lets the media windows apply their follow-ups. A compile-time check demands an executor for
 * every alternative.
 */
#include "tavio/app/core/execute_action.h"

#include <variant>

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

// True when an execute call with the context and a T finds a viable overload.
template <class T>
concept HasExecutor = requires(ActionContext& context, T& action) { execute(context, action); };

// The pointer argument only carries the variant's alternatives for deduction; the fold is true
// only when each alternative has an execute overload.
template <class... T>
constexpr bool every_action_has_executor(std::variant<T...>*) {
  return (HasExecutor<T> && ...);
}

}  // namespace

// Every action has an executor of its own among the headers above.
static_assert(every_action_has_executor(static_cast<Action*>(nullptr)), "an action has no executor");

void execute_action(ActionContext& context, Action& action) {
  std::visit([&](auto& variant) { execute(context, variant); }, action);
  // Follow-ups run after every action, whichever alternative it was.
  apply_media_window_follow_ups(context.app);
}

}  // namespace tavio
