#pragma once
// Executors of the window commands: full screen and minimise for the window a command was
// meant for, and the two timeline zooms of a document window. None of them touches the
// document or "state.json".

#include "tavio/app/core/action.h"
#include "tavio/app/core/action_queue.h"

namespace tavio {

// Borderless full screen on the window's display, or back to a normal window.
void execute(ActionContext& context, action::ToggleFullscreen& toggle);
void execute(ActionContext& context, action::MinimizeWindow& minimize);
// The timeline shows the document's default view, and keeps it until the user moves it.
void execute(ActionContext& context, action::ZoomTimelineToAll& zoom);
// The timeline shows the race (1-based) with a margin; nothing when there is no such race.
void execute(ActionContext& context, action::ZoomTimelineToRace& zoom);

}  // namespace tavio
