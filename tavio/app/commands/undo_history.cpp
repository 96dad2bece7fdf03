/*
 * Keeps entries, cursor and saved mark consistent when steps are dropped or appended.
 */
#include "tavio/app/commands/undo_history.h"

#include "datasource/edit/edit_validity.h"

namespace tavio {

void UndoHistory::prune_unresolvable(const datasource::LoadedDocument& document) {
  std::size_t kept = 0;
  // Compacts the applied steps in place, keeping order. E.g. cursor 5 with two unresolvable steps
  // gives kept 3; two slots are erased and the redo steps shift down to follow the cursor.
  for (std::size_t i = 0; i < cursor; ++i) {
    if (datasource::document_edit_still_resolves(document, entries[i].undo)) entries[kept++] = std::move(entries[i]);
  }
  if (kept == cursor) return;
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(kept),
                entries.begin() + static_cast<std::ptrdiff_t>(cursor));
  cursor = kept;
  saved_mark.reset();
}

void UndoHistory::push(datasource::HistoryEntry entry) {
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(cursor), entries.end());
  // A mark above the cursor names a step being discarded, so it could never be reached again.
  if (saved_mark && *saved_mark > cursor) saved_mark.reset();
  entries.push_back(std::move(entry));
  cursor = entries.size();
  last_nudge.reset();
}

}  // namespace tavio
