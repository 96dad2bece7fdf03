#pragma once
// What the panels of one media window pass asked for, and the actions the pass queues for its
// window after drawing. Panels only record requests; nothing changes while drawing.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "present/media_window/media_row.h"
#include "present/media_window/media_table_model.h"
#include "tavio/app/core/action.h"

namespace tavio {

struct MediaFrameRequests {
  std::optional<present::MissingMediaFile> locate;
  std::optional<std::string> audible_toggle;
  std::optional<GroupReference> delete_group;
  std::optional<std::pair<std::string, GroupReference>> rename_commit;  // new name, group
  bool rename_start = false;
  bool new_group = false;
  std::optional<GroupReference> group_switch;
  bool add_files = false;
  bool add_folder = false;
  bool cancel_scan = false;
  std::optional<present::MediaSortKey> sort;
  bool header_right_clicked = false;
  // The column chooser's flags after the frame, when one was flipped.
  std::optional<present::OptionalColumnFlags> columns;
  bool remove_files = false;
  std::optional<action::MoveDestination> move;
  // The interpretation bar's change of this frame (the first kind that changed).
  std::optional<action::MediaTimeChange> media_time;
};

// What the actions need besides the requests.
struct MediaFrameFacts {
  // The shown group's address; none when the window shows no group.
  std::optional<GroupReference> shown_group;
  // The selection after the frame, in selection order.
  MediaSelection selection;
  // The paths dropped in this pass, and whether the drop answer accepted them.
  std::vector<std::filesystem::path> dropped;
  bool drop_accepted = false;
  // The name a new group gets.
  std::string next_group_name;
};

// The actions of the frame, in their fixed order; requests whose conditions fail are dropped.
std::vector<Action> media_frame_actions(const MediaFrameRequests& requests, const MediaFrameFacts& facts);

}  // namespace tavio
