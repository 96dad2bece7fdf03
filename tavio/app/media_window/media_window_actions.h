#pragma once
// The dispatcher's part of the media windows: Edit ▸ Media… and a media pane's files button
// open a media window (or bring the one showing the group forward).

#include "tavio/app/core/action.h"
#include "tavio/app/core/action_queue.h"

namespace tavio {

void execute(ActionContext& context, action::OpenMediaWindow& open);

}  // namespace tavio
