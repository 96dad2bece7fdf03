#include "tavio/app/commands/undo_actions.h"

#include <type_traits>
#include <variant>

#include "base/log.h"
#include "tavio/app/app.h"
#include "tavio/app/commands/edit_gate.h"
#include "tavio/app/commands/edit_refresh.h"
#include "tavio/app/commands/media_changes.h"
#include "tavio/telemetry/telemetry.h"

namespace tavio {
namespace {

void refresh_for_effect(App& app, const datasource::EditEffect& effect) {
  std::visit(
      [&](const auto& kind) {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, datasource::EditEffect::Comments>) {
          refresh_timeline_comments(app, app.document->clock.now());
        } else if constexpr (!std::is_same_v<Kind, datasource::EditEffect::Redraw>) {
          // Shifted offsets, re-timed files and changed groups: the group plans and the
          // sessions playing them are made again from the document, so undone times play at
          // their old place.
          apply_media_changes(app);
        }
      },
      effect.kind);
}

}  // namespace

void undo_or_redo(App& app, bool redo) {
  if (!app.document) return;
  UndoHistory& history = app.document->history;
  if ((redo ? history.redoable() : history.undoable()) == nullptr) return;
  const EditAccess access = gate_edit(app, "undo/redo");
  if (!access.document) return;
  const UndoRedoOutcome outcome = step_history(history, *access.document, redo);
  if (outcome.kind == UndoRedoOutcome::Kind::Failed) {
    base::log("tavio", "{} failed: {}", redo ? "redo" : "undo", outcome.error);
    return;
  }
  if (outcome.kind != UndoRedoOutcome::Kind::Applied) return;
  telemetry::add_breadcrumb("document", "default", telemetry::BreadcrumbLevel::Info, redo ? "redo" : "undo");
  refresh_for_effect(app, *outcome.effect);
  refresh_after_edit(app);
}

void execute(ActionContext& context, action::Undo&) { undo_or_redo(context.app, false); }
void execute(ActionContext& context, action::Redo&) { undo_or_redo(context.app, true); }

}  // namespace tavio
