#pragma once
// Executors of what a document window's media side asks for outside the media window: which
// groups are heard, a 360-degree pane's view, turning and nudging the media a pane plays (both
// undoable), and the window's time offset adjuster.

#include <cstddef>
#include <optional>
#include <utility>

#include "tavio/app/core/action.h"
#include "tavio/app/core/action_queue.h"
#include "tavio/app/core/playback_session.h"

namespace tavio {

// Makes the group heard or silent; the default heard group follows and is saved.
void execute(ActionContext& context, action::ToggleGroupAudible& toggle);
// The view looks straight ahead with the standard field of view again (saved when it moved).
void execute(ActionContext& context, action::Recentre360& recentre);
void execute(ActionContext& context, action::SetPaneHorizon& set);
// Turns the file the pane plays at the playhead by a quarter or half turn.
void execute(ActionContext& context, action::RotateMedia& rotate);
// Moves the pane's media group (or one file of it) on the timeline; quick nudges make one step.
void execute(ActionContext& context, action::NudgeMediaOffset& nudge);
// Opens the adjuster for the pane, or closes it when it is open for that pane already.
void execute(ActionContext& context, action::ToggleOffsetAdjuster& toggle);

// The document's (group, file) positions of what the session plays at media time `t`: only
// while one of its files covers `t` and did not fail there.
std::optional<std::pair<std::size_t, std::size_t>> playing_source(const PlaybackSession& session, double t);

}  // namespace tavio
