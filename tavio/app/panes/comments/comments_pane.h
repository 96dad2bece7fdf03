#pragma once
// The comments pane's body: every comment of the document in time order, the one at the
// playhead highlighted; a click on a row seeks to it, its bin deletes it, and the entry at the
// bottom adds a comment for the window's primary boat.

#include <cstdint>
#include <vector>

#include "present/layout/geometry.h"
#include "tavio/app/core/action.h"
#include "tavio/platform/event_loop.h"

namespace tavio {

class App;
struct DocumentWindow;

// Draws the comments leaf `pane` of window `id` into `body`; seeks, additions and deletions go
// to `actions`. The pane's entry keeps its draft in the window from frame to frame.
void draw_comments_body(App& app, platform::WindowId id, std::uint64_t pane, present::Rect body,
                        std::vector<Action>& actions);

// Forgets the drafts and laid-out texts of comments panes that are not among `live` (sorted).
void prune_comment_panes(DocumentWindow& window, const std::vector<std::uint64_t>& live);

}  // namespace tavio
