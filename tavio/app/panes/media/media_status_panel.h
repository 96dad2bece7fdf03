#pragma once
// The panel a pane body shows instead of a picture: the status's message centred in the body
// and its button. Only the HEVC decoder's button acts itself (it opens the decoder package's
// page); the others give a request that the caller turns into an action.

#include <optional>

#include "present/layout/geometry.h"
#include "present/media_pane/media_status.h"
#include "tavio/app/core/action.h"
#include "tavio/platform/gui_fonts.h"

namespace tavio {

// The description a failure to open the HEVC decoder's package page is logged with.
inline constexpr const char* kHevcPageDescription = "the package page for the HEVC decoder";

// Draws into the current GUI window, over `body` (points, screen coordinates).
std::optional<present::StatusRequest> draw_media_pane_status(const platform::GuiFonts& fonts, const present::Rect& body,
                                                             const present::MediaPaneStatus& status);

// The action a status panel's request stands for.
Action status_request_action(const present::StatusRequest& request);

}  // namespace tavio
