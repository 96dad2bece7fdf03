#include "tavio/app/commands/media_edits.h"

#include "base/log.h"
#include "datasource/edit/apply_edit.h"
#include "tavio/app/app.h"
#include "tavio/app/commands/media_changes.h"
#include "tavio/app/menu/menu_sync.h"
#include "tavio/app/window_bookkeeping.h"

namespace tavio {

bool apply_media_edit(App& app, datasource::HistoryEntry entry) {
  if (!app.document) {
    base::log("tavio", "media: no document is open");
    return false;
  }
  datasource::LoadedDocument* loaded = app.document->model.analysis.document_mut();
  if (loaded == nullptr) {
    base::log("tavio", "media: the document is in use and could not be edited");
    return false;
  }
  if (auto applied = datasource::apply_document_edit(*loaded, entry.redo); !applied) {
    base::log("tavio", "media: {} failed: {}", datasource::edit_label(entry.redo), applied.error());
    return false;
  }
  apply_media_changes(app);
  UndoHistory& history = app.document->history;
  history.prune_unresolvable(*loaded);
  history.push(std::move(entry));
  update_window_titles(app);
  refresh_undo_redo_labels(app);
  return true;
}

}  // namespace tavio
