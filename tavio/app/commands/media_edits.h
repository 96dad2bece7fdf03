#pragma once
// Applying one media edit to the open document as one undoable step.

#include <optional>

#include "datasource/edit/history_entry.h"

namespace tavio {

class App;

struct MediaEditOutcome {
  enum class Kind { Applied, NoDocument, Reloading, InUse, Failed };
  Kind kind = Kind::Applied;
  // The entry, given back when another holder shared the document, so that what it carries
  // (an import's records) can be kept and tried again.
  std::optional<datasource::HistoryEntry> returned;

  explicit operator bool() const { return kind == Kind::Applied; }
};

// Applies the entry's redo edit under exclusive access to the document, brings the media up
// to date and records the entry in the undo history (dropping the steps the edit left
// unresolvable); refused (with its log line) when no document is open, a reload is pending,
// another holder shares the document, or the edit does not apply.
MediaEditOutcome apply_media_edit(App& app, datasource::HistoryEntry entry);

}  // namespace tavio
