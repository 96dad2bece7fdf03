#pragma once
// Executors of the playback actions: play and pause, seeking, and the playback rate.

#include "tavio/app/core/action.h"
#include "tavio/app/core/action_queue.h"

namespace tavio {

void execute(ActionContext& context, action::TogglePlayPause& toggle);
void execute(ActionContext& context, action::SeekBy& seek);
void execute(ActionContext& context, action::SeekTo& seek);
// The menu's rate mark follows the requested rate, document or not.
void execute(ActionContext& context, action::SetPlaybackRate& rate);

}  // namespace tavio
