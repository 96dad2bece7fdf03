#pragma once
// The undo steps of the open document: what can be undone and redone, where the file on disk
// stands among them, and when the last offset nudge was recorded (a quick series of nudges
// merges into one step). Plain bookkeeping over the recorded edits; the document itself is
// touched only through `apply_document_edit`.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "datasource/edit/apply_edit.h"
#include "datasource/edit/history_entry.h"
#include "datasource/loading/loaded_document.h"
#include "tavio/platform/event_loop.h"

namespace tavio {

struct UndoHistory {
  // Two nudges at most this far apart merge into one step (exactly this far still merges).
  static constexpr std::chrono::milliseconds kNudgeMergeWindow{1500};

  std::vector<datasource::HistoryEntry> entries;  // oldest first
  std::size_t cursor = 0;                         // entries below it are applied
  // The cursor at which the document equals its file; none when no undo or redo reaches it.
  std::optional<std::size_t> saved_mark = 0;
  std::optional<platform::Instant> last_nudge;

  // The document differs from its file while the cursor is away from the saved mark.
  bool is_edited() const { return saved_mark != cursor; }

  // The step an Undo would take back (just below the cursor) and the one a Redo would do
  // again (at the cursor); null when there is none.
  const datasource::HistoryEntry* undoable() const;
  const datasource::HistoryEntry* redoable() const;

  // Drops the undo steps an edit made outside the history left unresolvable in `document`:
  // the newest undoable step whose undo edit no longer names what it changes goes with every
  // older step, so no undo ever replays across a gap. When any is dropped, no undo leads back
  // to the file any more: the saved mark is cleared. The next nudge starts a step of its own.
  void prune_unresolvable(const datasource::LoadedDocument& document);
  // Records an applied edit: the steps above the cursor are discarded, the entry appended and
  // the cursor moved past it; the next offset nudge starts a step of its own.
  void push(datasource::HistoryEntry entry);
  // Records an applied offset nudge made at `now`, merged into the previous nudge when that
  // was recorded at most `kNudgeMergeWindow` before, is the newest step and moved the same
  // files of the same group. A merge that brings the files back removes the step.
  void push_coalesced(datasource::HistoryEntry entry, platform::Instant now);
  // A save wrote the document as it stands: this is the state the file holds.
  void mark_saved();
};

// What one Undo (`redo` false) or Redo (`redo` true) did to the document.
struct UndoRedoOutcome {
  enum class Kind { Nothing, Applied, Failed };
  Kind kind = Kind::Nothing;
  std::optional<datasource::EditEffect> effect;  // when applied
  std::string error;                             // when failed
};

// Applies a copy of the step's undo or redo edit to `document`, which the caller holds
// exclusively, and moves the cursor. With nothing to undo or redo, nothing happens; a failed
// apply leaves the document and the history as they were, so the step can be tried again.
UndoRedoOutcome step_history(UndoHistory& history, datasource::LoadedDocument& document, bool redo);

}  // namespace tavio
