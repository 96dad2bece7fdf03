#pragma once
// "Locate…" for a missing media file: the user's answer is remembered in the relink map of
// the app state, which is saved, and the document reloads so that the answer applies.

#include <optional>

#include "tavio/app/core/action.h"
#include "tavio/app/core/action_queue.h"

namespace tavio {

class App;

void relink_media(App& app, std::optional<platform::WindowId> window, const action::RelinkMedia& relink);

void execute(ActionContext& context, action::RelinkMedia& relink);

}  // namespace tavio
