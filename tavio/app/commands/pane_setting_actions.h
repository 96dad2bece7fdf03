#pragma once
// Executors of the pane settings of a document window: picture fit, time windows, the map's
// bearing, zoom, tracking, mode, range and colouring, the chart's lines and the overlay, and
// the window's timeline visibility. A changed layout setting is recorded with the windows in
// "state.json" at once; the same value, or a pane the layout does not have, writes nothing.

#include "tavio/app/core/action.h"
#include "tavio/app/core/action_queue.h"

namespace tavio {

void execute(ActionContext& context, action::SetPaneFit& set);
// The window is sanitised as the layout stores it (whole seconds, each side at most a day,
// never empty) before it is compared.
void execute(ActionContext& context, action::SetPaneTimeWindow& set);
void execute(ActionContext& context, action::SetMapBearing& set);
// Multiplies the pane's pending zoom by a finite positive factor; the map applies it on its
// next frame. Nothing is saved.
void execute(ActionContext& context, action::ZoomMap& zoom);
// 0 and 1 track (boats and course, boats only) and drop a free view; 2 asks for a free view.
void execute(ActionContext& context, action::SetMapFollow& set);
// Mode, colouring and metric refresh the derived channels the new colouring may need.
void execute(ActionContext& context, action::SetMapMode& set);
void execute(ActionContext& context, action::SetMapRange& set);
void execute(ActionContext& context, action::SetMapColorMode& set);
void execute(ActionContext& context, action::SetMapMetric& set);
void execute(ActionContext& context, action::SetChartRaw& set);
void execute(ActionContext& context, action::SetChartAvg& set);
void execute(ActionContext& context, action::SetShowOverlay& set);
// Not saved here: the visibility is recorded with the window the next time windows are.
void execute(ActionContext& context, action::SetTimelineVisibility& set);

}  // namespace tavio
