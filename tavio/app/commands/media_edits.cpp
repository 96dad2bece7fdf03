/*
 * Applies one media edit. The edit gate grants exclusive access and the entry's redo edit changes
 * the document. The media side is then rebuilt from the changed document, and the entry joins the
 * undo history before the shared refresh.
 */
#include "tavio/app/commands/media_edits.h"

#include "base/log.h"
#include "datasource/edit/apply_edit.h"
#include "tavio/app/core/app.h"
#include "tavio/app/commands/edit_gate.h"
#include "tavio/app/commands/edit_refresh.h"
#include "tavio/app/commands/media_changes.h"

namespace tavio {

MediaEditOutcome apply_media_edit(App& app, datasource::HistoryEntry entry) {
  using Kind = MediaEditOutcome::Kind;
  const EditAccess access = gate_edit(app, "media");
  if (!access.document) {
    // The gate has already logged a pending reload and a shared document, so only a missing
    // document is logged here; only InUse hands the entry back.
    switch (*access.refusal) {
      case EditRefusal::NoDocument:
        base::log("tavio", "media: no document is open");
        return {Kind::NoDocument, std::nullopt};
      case EditRefusal::Reloading: return {Kind::Reloading, std::nullopt};
      case EditRefusal::InUse: return {Kind::InUse, std::move(entry)};
    }
  }
  if (auto applied = datasource::apply_document_edit(*access.document, entry.redo); !applied) {
    base::log("tavio", "media: {} failed: {}", datasource::edit_label(entry.redo), applied.error());
    return {Kind::Failed, std::nullopt};
  }
  apply_media_changes(app);
  UndoHistory& history = app.document->history;
  history.prune_unresolvable(*access.document);
  history.push(std::move(entry));
  refresh_after_edit(app);
  return {Kind::Applied, std::nullopt};
}

}  // namespace tavio
