#include "tavio/app/commands/media_edits.h"

#include "base/log.h"
#include "datasource/edit/apply_edit.h"
#include "tavio/app/app.h"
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
  // The media plans, workers, audio and windows follow the edited document here once media
  // changes are applied.
  UndoHistory& history = app.document->history;
  if (history.saved_mark && *history.saved_mark > history.cursor) history.saved_mark.reset();
  history.entries.erase(history.entries.begin() + static_cast<std::ptrdiff_t>(history.cursor), history.entries.end());
  history.entries.push_back(std::move(entry));
  history.cursor = history.entries.size();
  history.last_nudge.reset();
  update_window_titles(app);
  return true;
}

}  // namespace tavio
