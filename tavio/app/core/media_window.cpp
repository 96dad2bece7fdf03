/*
 * Small operations on a media window's record: making a rename editor for a group, forgetting
 * per-group state when the group changes, and queuing a selection that also marks the window for
 * repainting.
 */
#include "tavio/app/core/media_window.h"

#include <utility>

namespace tavio {

GroupRenameState GroupRenameState::for_group(const datasource::MediaGroup& group) {
  return GroupRenameState{group.name.value_or(""), GroupReference{group.key, group.name}, true};
}

void MediaWindow::reset_group_state() {
  selection.selected.clear();
  selection.anchor.reset();
  selection.focus.reset();
  pending_selection.reset();
  rename.reset();
  bar_edit = {};
}

bool MediaWindow::shows_group(const GroupReference& group) const { return tavio::shows_group(target, group); }

void MediaWindow::request_selection(MediaSelection files) {
  pending_selection = std::move(files);
  needs_repaint = true;
}

}  // namespace tavio
