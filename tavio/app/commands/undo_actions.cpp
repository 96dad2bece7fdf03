/*
 * Carries out Undo and Redo. It checks that a step exists and that the edit gate allows the edit,
 * then steps the history against the gated document. An applied step is followed by a refresh
 * chosen by its effect, then by the general post-edit refresh. playing_group_key links an edited
 * group to the session playing it, so an offset shift rebuilds only that session's sources.
 */
#include "tavio/app/commands/undo_actions.h"

#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "base/log.h"
#include "tavio/app/core/app.h"
#include "tavio/app/commands/edit_gate.h"
#include "tavio/app/commands/edit_refresh.h"
#include "tavio/app/commands/media_changes.h"
#include "tavio/app/core/playback_sources.h"
#include "tavio/telemetry/telemetry.h"

namespace tavio {
namespace {

// The key of the session playing the document's media group `g`, if one does.
std::optional<std::string> playing_group_key(const OpenDocument& document, std::size_t g) {
  // Plans are scanned in order, and the first plan of group g whose key has a session decides.
  for (const present::MediaGroupPlan& plan : document.model.plans) {
    if (plan.group_index != g) continue;
    const bool playing = std::any_of(document.sessions.begin(), document.sessions.end(),
                                     [&](const PlaybackSession& session) { return session.key == plan.key; });
    if (playing) return plan.key;
  }
  return std::nullopt;
}

void refresh_for_effect(App& app, const datasource::EditEffect& effect) {
  std::visit(
      [&](const auto& kind) {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, datasource::EditEffect::Comments>) {
          refresh_timeline_comments(app, app.document->clock.now());
        } else if constexpr (std::is_same_v<Kind, datasource::EditEffect::OffsetsShifted>) {
          // When no session plays the shifted group, there is nothing to rebuild here.
          if (const std::optional<std::string> key = playing_group_key(*app.document, kind.group)) {
            rebuild_playback_sources(app, *key, kind.delta, kind.assets);
          }
        } else if constexpr (!std::is_same_v<Kind, datasource::EditEffect::Redraw>) {
          // Re-timed files and changed groups: the group plans and the sessions playing them
          // are made again from the document, so undone times play at their old place.
          apply_media_changes(app);
        }
      },
      effect.kind);
}

}  // namespace

void undo_or_redo(App& app, bool redo) {
  if (!app.document) return;
  UndoHistory& history = app.document->history;
  // This is checked before gate_edit so that an empty undo or redo side never reaches the gate.
  if ((redo ? history.redoable() : history.undoable()) == nullptr) return;
  const EditAccess access = gate_edit(app, "undo/redo");
  if (!access.document) return;
  const UndoRedoOutcome outcome = step_history(history, *access.document, redo);
  if (outcome.kind == UndoRedoOutcome::Kind::Failed) {
    base::log("tavio", "{} failed: {}", redo ? "redo" : "undo", outcome.error);
    return;
  }
  // Other non-applied outcomes return quietly; only an applied step has an effect to refresh.
  if (outcome.kind != UndoRedoOutcome::Kind::Applied) return;
  telemetry::add_breadcrumb("document", "default", telemetry::BreadcrumbLevel::Info, redo ? "redo" : "undo");
  refresh_for_effect(app, *outcome.effect);
  // The effect-specific refresh runs first, then the general one.
  refresh_after_edit(app);
}

void execute(ActionContext& context, action::Undo&) { undo_or_redo(context.app, false); }
void execute(ActionContext& context, action::Redo&) { undo_or_redo(context.app, true); }

}  // namespace tavio
