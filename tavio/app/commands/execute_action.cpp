/*
 * Routes each queued action to its executor. std::visit opens the Action variant and calls execute
 * with the type it holds, and overload resolution picks the family executor declared in the
 * included headers. A type with no executor of its own matches only the empty template below, so
 * it does nothing.
 */
#include "tavio/app/commands/execute_action.h"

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
#include "tavio/app/import/add_media.h"
#include "tavio/app/import/relink_media.h"
#include "tavio/app/media_window/media_window_actions.h"

namespace tavio {
namespace {

// The executors of the families still to come.
template <class Variant>
void execute(ActionContext&, Variant&) {}

}  // namespace

void execute_action(ActionContext& context, Action& action) {
  std::visit([&](auto& variant) { execute(context, variant); }, action);
}

}  // namespace tavio
