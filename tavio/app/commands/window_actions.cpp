/*
 * Carries out window commands on the OS window chosen by command_window. The timeline zooms lock
 * the invoking window's timeline to a span taken from the document's timeline model.
 */
#include "tavio/app/commands/window_actions.h"

#include "base/log.h"
#include "present/timeline/timeline_state.h"
#include "tavio/app/core/app.h"
#include "tavio/app/core/window_bookkeeping.h"

namespace tavio {
namespace {

// The OS window a window command acts on: a media window with the target's id, else the
// invoking document window. The settings window is never one.
platform::OsWindow* command_window(ActionContext& context) {
  // With no window id there is no window to act on, even when an invoking window is set.
  if (!context.window_id) return nullptr;
  if (MediaWindow* media = find_media_window(context.app, *context.window_id)) return media->window.get();
  return context.window != nullptr ? context.window->window.get() : nullptr;
}

}  // namespace

void execute(ActionContext& context, action::ToggleFullscreen&) {
  platform::OsWindow* window = command_window(context);
  if (window == nullptr) return;
  // The new state is the opposite of the current one; a failure is only logged.
  if (const base::Status status = window->set_fullscreen(!window->is_fullscreen()); !status) {
    base::log("tavio", "{}", status.error());
  }
}

void execute(ActionContext& context, action::MinimizeWindow&) {
  if (platform::OsWindow* window = command_window(context)) window->set_minimized(true);
}

void execute(ActionContext& context, action::ZoomTimelineToAll&) {
  // Expects an open document and an invoking document window, both dereferenced directly.
  const present::TimeSpan span = context.app.document->model.timeline.default_view;
  present::set_locked_view(context.window->timeline, {span.lo, span.hi});
}

void execute(ActionContext& context, action::ZoomTimelineToRace& zoom) {
  const std::optional<present::TimelineView> range =
      context.app.document->model.timeline.race_zoom_range(static_cast<std::size_t>(zoom.race));
  // When the race number has no range, the timeline is left as it was.
  if (range) present::set_locked_view(context.window->timeline, *range);
}

}  // namespace tavio
