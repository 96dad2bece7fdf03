/*
 * Turns the requests recorded during one media-window frame into actions, checking each against
 * that frame's facts.
 */
#include "tavio/app/media_window/media_frame_requests.h"

namespace tavio {

std::vector<Action> media_frame_actions(const MediaFrameRequests& requests, const MediaFrameFacts& facts) {
  std::vector<Action> actions;
  const bool selected = !facts.selection.empty();
  if (requests.locate) {
    actions.push_back(action::RelinkMedia{requests.locate->expected_path.string(), requests.locate->audio});
  }
  if (requests.audible_toggle) actions.push_back(action::ToggleGroupAudible{*requests.audible_toggle});
  if (requests.delete_group) actions.push_back(action::RemoveMediaGroup{*requests.delete_group});
  if (requests.rename_commit) {
    actions.push_back(action::RenameMediaGroup{requests.rename_commit->first, requests.rename_commit->second});
  }
  if (requests.new_group) actions.push_back(action::AddMediaGroup{facts.next_group_name});
  // The selection-based edits are queued only when something is selected; otherwise the request is
  // dropped.
  if (requests.media_time && selected) actions.push_back(action::SetMediaTime{facts.selection, *requests.media_time});
  if (requests.move && selected) actions.push_back(action::MoveMedia{facts.selection, *requests.move});
  if (requests.remove_files && selected) actions.push_back(action::RemoveMedia{facts.selection});
  // Dropped files are added to the shown group as given files, but only when the drop was accepted
  // and a group is shown.
  if (!facts.dropped.empty() && facts.drop_accepted && facts.shown_group) {
    actions.push_back(action::AddMedia{*facts.shown_group, action::GivenFiles{facts.dropped}});
  }
  if ((requests.add_files || requests.add_folder) && facts.shown_group) {
    action::AddMediaSource source = action::PickFiles{};
    // When both buttons were requested in one frame, the folder picker wins and a single AddMedia
    // is queued.
    if (requests.add_folder) source = action::PickFolder{};
    actions.push_back(action::AddMedia{*facts.shown_group, source});
  }
  return actions;
}

}  // namespace tavio
