#pragma once
// Applying one media edit to the open document as one undoable step.

#include "datasource/edit/history_entry.h"

namespace tavio {

class App;

// Applies the entry's redo edit under exclusive access to the document and records the entry
// in the undo history; false (with its log line) when no document is open, another holder
// shares the document, or the edit does not apply.
bool apply_media_edit(App& app, datasource::HistoryEntry entry);

}  // namespace tavio
