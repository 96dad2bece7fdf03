#pragma once
// The undo steps of the open document: what can be undone and redone, where the file on disk
// stands among them, and when the last offset nudge was recorded (a quick series of nudges
// merges into one step). The operations on it come with the undo and redo commands.

#include <cstddef>
#include <optional>
#include <vector>

#include "datasource/edit/history_entry.h"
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
};

}  // namespace tavio
