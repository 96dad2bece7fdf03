#include "tavio/app/core/undo_history.h"

#include "datasource/edit/edit_validity.h"

namespace tavio {

const datasource::HistoryEntry* UndoHistory::undoable() const {
  return cursor > 0 && cursor <= entries.size() ? &entries[cursor - 1] : nullptr;
}

const datasource::HistoryEntry* UndoHistory::redoable() const {
  return cursor < entries.size() ? &entries[cursor] : nullptr;
}

void UndoHistory::prune_unresolvable(const datasource::LoadedDocument& document) {
  last_nudge.reset();
  // An older step's undo was recorded against the document as the newer steps left it, so
  // keeping it below a dropped step would replay it against a state that never comes back.
  std::size_t drop = 0;  // entries [0, drop) go
  const datasource::BodyIndex index(document);
  for (std::size_t i = cursor; i > 0; --i) {
    if (!datasource::document_edit_still_resolves(index, entries[i - 1].undo)) {
      drop = i;
      break;
    }
  }
  if (drop == 0) return;
  entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(drop));
  cursor -= drop;
  saved_mark.reset();
}

void UndoHistory::push(datasource::HistoryEntry entry) {
  if (saved_mark && *saved_mark > cursor) saved_mark.reset();
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(cursor), entries.end());
  entries.push_back(std::move(entry));
  cursor = entries.size();
  last_nudge.reset();
}

void UndoHistory::push_coalesced(datasource::HistoryEntry entry, platform::Instant now) {
  const bool may_merge = last_nudge && (now <= *last_nudge || now - *last_nudge <= kNudgeMergeWindow) &&
                         cursor != 0 && cursor == entries.size();
  if (may_merge) {
    if (auto merged = datasource::HistoryEntry::merge_offset_nudges(entries.back(), entry)) {
      if (datasource::HistoryEntry::cancels_out(*merged)) {
        entries.pop_back();
        --cursor;
        last_nudge.reset();
      } else {
        entries.back() = std::move(*merged);
        last_nudge = now;
      }
      return;
    }
  }
  push(std::move(entry));
  last_nudge = now;
}

void UndoHistory::mark_saved() {
  saved_mark = cursor;
  last_nudge.reset();
}

UndoRedoOutcome step_history(UndoHistory& history, datasource::LoadedDocument& document, bool redo) {
  const datasource::HistoryEntry* step = redo ? history.redoable() : history.undoable();
  if (step == nullptr) return {};
  // The history keeps its entry; the apply works on a copy of the edit.
  const datasource::DocumentEdit edit = redo ? step->redo : step->undo;
  auto applied = datasource::apply_document_edit(document, edit);
  if (!applied) return {UndoRedoOutcome::Kind::Failed, std::nullopt, applied.error()};
  if (redo) {
    ++history.cursor;
  } else {
    --history.cursor;
    history.last_nudge.reset();
  }
  return {UndoRedoOutcome::Kind::Applied, std::move(*applied), {}};
}

}  // namespace tavio
