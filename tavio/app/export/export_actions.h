#pragma once
// Executors of the export commands of a media source: they check what they can before they
// hand over to the export dialog or the photo export; a source the document no longer has is
// logged.

#include "tavio/app/core/action.h"
#include "tavio/app/core/action_queue.h"

namespace tavio {

void execute(ActionContext& context, action::ExportVideo& request);
void execute(ActionContext& context, action::ExportPhoto& request);
void execute(ActionContext& context, action::ExportAllPhotos& request);
void execute(ActionContext& context, action::ExportManeuverClips& request);

}  // namespace tavio
