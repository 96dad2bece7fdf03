/*
 * Handles OpenMediaWindow by passing its group to open_media_window with the context's app and
 * loop.
 */
#include "tavio/app/media_window/media_window_actions.h"

#include "tavio/app/media_window/media_windows.h"

namespace tavio {

void execute(ActionContext& context, action::OpenMediaWindow& open) {
  open_media_window(context.app, context.loop, open.group);
}

}  // namespace tavio
