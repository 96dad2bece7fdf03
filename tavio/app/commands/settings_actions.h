#pragma once
// Executors of the application-wide display settings (overlay size, value sampling, boat
// colours), the settings window and the reset of a window's overlay positions. A setting is
// written to "state.json" only when its value changes.

#include "tavio/app/core/action.h"
#include "tavio/app/core/action_queue.h"

namespace tavio {

void execute(ActionContext& context, action::SetOverlayScale& set);
// The window is sanitised first (a damped window within [0.1 s, 1 h], 3 s when unusable).
void execute(ActionContext& context, action::SetValueSampling& set);
// An absent colour clears the slot; slots above 2 change nothing.
void execute(ActionContext& context, action::SetBoatColour& set);
void execute(ActionContext& context, action::OpenSettings& open);
// Every metrics overlay of the invoking window's panes goes back to its default place.
void execute(ActionContext& context, action::ResetOverlayPositions& reset);

}  // namespace tavio
