#pragma once
// Bringing everything that depends on the document's media up to date after a media edit, an
// undo or a redo: the media-group plans, the media workers and their playback sessions, the
// audio, the missing files, the timeline's coverage, and the windows whose panes showed a group
// that left (or comes back). The playhead keeps its media time throughout.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "datasource/document/addresses.h"
#include "datasource/document/asset_edit_entries.h"
#include "tavio/app/core/open_document.h"

namespace tavio {

class App;

// Rebuilds the media side of the open document from the document itself; nothing without one.
void apply_media_changes(App& app);

// The selected files of one media group for a time edit: the group's address and, in the
// group's order, each file's address with its current time fields.
struct TimeEditTargets {
  datasource::GroupAddress group;
  std::vector<datasource::AssetTimeSnapshot> files;
};

// Resolves `positions` among the files of media group `g`; none (after one log line) when no
// document is open, the group does not exist, or a position is missing or named twice.
std::optional<TimeEditTargets> collect_time_edit_targets(const std::optional<OpenDocument>& document, std::size_t g,
                                                         const std::vector<std::size_t>& positions);

}  // namespace tavio
