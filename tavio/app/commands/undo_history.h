#pragma once
// The undo steps of the open document: what can be undone and redone, where the file on disk
// stands among them, and when the last offset nudge was recorded (a quick series of nudges
// merges into one step).

#include <cstddef>
#include <optional>
#include <vector>

#include "datasource/edit/history_entry.h"
#include "datasource/loading/loaded_document.h"
#include "tavio/platform/event_loop.h"

namespace tavio {

struct UndoHistory {
  std::vector<datasource::HistoryEntry> entries;  // oldest first
  std::size_t cursor = 0;                         // entries below it are applied
  // The cursor at which the document equals its file; none when no undo or redo reaches it.
  std::optional<std::size_t> saved_mark = 0;
  std::optional<platform::Instant> last_nudge;

  // The document differs from its file while the cursor is away from the saved mark.
  bool is_edited() const { return saved_mark != cursor; }

  // Drops the undo steps below the cursor whose undo edit no longer names what it changes in
  // `document` (a media change made them unresolvable). When any is dropped, no undo leads
  // back to the file any more: the saved mark is cleared.
  void prune_unresolvable(const datasource::LoadedDocument& document);
  // Records an applied edit: the steps above the cursor are discarded, the entry appended and
  // the cursor moved past it; the next offset nudge starts a step of its own.
  void push(datasource::HistoryEntry entry);
};

}  // namespace tavio
