/*
 * Checks how one media-window frame's requests become actions, given that frame's facts: the shown
 * group, the selection, any dropped paths and the next free group name. media_frame_actions emits
 * its actions in a fixed order, whatever order the request fields were set in. It drops any
 * request that the facts do not allow, such as one that needs a selection or a shown group.
 */
#include "tavio/app/media_window/media_frame_requests.h"

#include <gtest/gtest.h>


namespace tavio {
namespace {

// A group reference with both key and name, used as the shown group and as the target of rename
// and delete.
const GroupReference kGroup{std::string("grp"), std::string("Cam")};

// next_group_name is the name that a new group or a move to a new group receives.
MediaFrameFacts facts_with(MediaSelection selection) {
  MediaFrameFacts facts;
  facts.shown_group = kGroup;
  facts.selection = std::move(selection);
  facts.next_group_name = "Group 2";
  return facts;
}

TEST(MediaFrameActions, EveryRequestInItsFixedOrder) {
  const MediaFileReference file{kGroup, std::string("k1"), std::string("a.mp4")};
  MediaFrameRequests requests;
  requests.add_folder = true;
  requests.remove_files = true;
  requests.move = action::MoveDestinationNewGroup{"Group 2"};
  requests.media_time = action::OffsetChange{1.5};
  requests.new_group = true;
  requests.rename_commit = std::make_pair(std::string("Bow"), kGroup);
  requests.delete_group = kGroup;
  requests.audible_toggle = "grp";
  requests.locate = present::MissingMediaFile{"/media/a.wav", true};
  MediaFrameFacts facts = facts_with({file});
  facts.dropped = {"/drop/x.mp4"};
  facts.drop_accepted = true;
  const std::vector<Action> actions = media_frame_actions(requests, facts);
  std::vector<std::size_t> kinds;
  for (const Action& a : actions) kinds.push_back(a.index());
  // These are the variant indexes of the emitted Actions, in order; the last two are equal because
  // both are AddMedia.
  EXPECT_EQ(kinds, (std::vector<std::size_t>{47, 44, 54, 58, 55, 57, 53, 52, 56, 56}));
  // The locate request comes first, as a relink of the missing file's path that keeps its audio
  // flag.
  EXPECT_EQ(std::get<action::RelinkMedia>(actions[0]).path, "/media/a.wav");
  EXPECT_TRUE(std::get<action::RelinkMedia>(actions[0]).audio);
  EXPECT_EQ(std::get<action::AddMediaGroup>(actions[4]).name, "Group 2");
  EXPECT_EQ(std::get<action::RemoveMedia>(actions[7]).selection, MediaSelection{file});
  // An accepted drop adds the dropped paths as given files, ahead of the folder picker's add.
  EXPECT_EQ(std::get<action::AddMedia>(actions[8]).source, action::AddMediaSource(action::GivenFiles{{"/drop/x.mp4"}}));
  EXPECT_EQ(std::get<action::AddMedia>(actions[9]).source, action::AddMediaSource(action::PickFolder{}));
}

TEST(MediaFrameActions, RequestsWhoseConditionsFailAreDropped) {
  MediaFrameRequests requests;
  requests.remove_files = true;
  requests.move = action::MoveDestinationExisting{kGroup};
  requests.media_time = action::TimeZoneChange{"UTC"};
  // Remove, move and the time change all need a selection, so with none they produce nothing.
  MediaFrameFacts facts = facts_with({});  // nothing selected
  facts.dropped = {"/drop/x.mp4"};
  facts.drop_accepted = false;  // a refused drop
  EXPECT_TRUE(media_frame_actions(requests, facts).empty());

  MediaFrameRequests add;
  add.add_files = true;
  MediaFrameFacts no_group = facts_with({});
  // Adding files needs a shown group: without one, neither the file picker nor the accepted drop
  // gives an action.
  no_group.shown_group.reset();
  no_group.dropped = {"/drop/x.mp4"};
  no_group.drop_accepted = true;
  EXPECT_TRUE(media_frame_actions(add, no_group).empty());
  // With a shown group and nothing dropped, add_files becomes a file-picker add.
  const std::vector<Action> picked = media_frame_actions(add, facts_with({}));
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(std::get<action::AddMedia>(picked[0]).source, action::AddMediaSource(action::PickFiles{}));
}

}  // namespace
}  // namespace tavio
