#pragma once
// What an edit asks of the media windows once it is done: the edit queues it on the App and
// the dispatcher hands it to the media windows right after that action, in the order asked,
// so the commands need no window.

#include <optional>
#include <variant>
#include <vector>

#include "tavio/app/core/action.h"
#include "tavio/platform/event_loop.h"

namespace tavio {

// After files were moved: the invoking window (when still open) shows the destination with
// the moved files selected, every other window on the destination selects them too.
struct FollowMovedMedia {
  std::optional<platform::WindowId> invoking;
  action::MoveDestination destination;
  MediaSelection moved;
};

// After "New Group…" from a media window: that window shows the new (last) group.
struct ShowNewGroup {
  platform::WindowId window = 0;
};

using MediaWindowFollowUp = std::variant<FollowMovedMedia, ShowNewGroup>;

}  // namespace tavio
