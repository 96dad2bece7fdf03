#pragma once
// The application's media windows: opening one (or bringing forward the one that already
// shows the group), closing, their window events, their redraw schedule, and what the
// dispatcher tells them after an edit (follow moved files, show a new group, select imported
// files).

#include <chrono>
#include <optional>
#include <string>

#include "tavio/app/core/action.h"
#include "tavio/app/core/window_bookkeeping.h"
#include "tavio/app/core/media_window.h"
#include "tavio/platform/event_loop.h"

namespace tavio {

class App;

inline constexpr std::chrono::milliseconds kMediaRetryDelay{16};
inline constexpr std::chrono::milliseconds kMediaScanRepaint{100};


// Opens a media window on the group with that key (as the panes name groups), or brings the
// window already showing it forward; without a group that resolves, brings the most recently
// opened media window forward, else opens one on the first group.
void open_media_window(App& app, platform::EventLoop& loop, const std::optional<std::string>& group_key);

// Closes the window with that id (nothing for an unknown id); document windows are repainted
// when it had files selected.
void close_media_window(App& app, platform::WindowId id);
void close_all_media_windows(App& app);

// Handles an event of a media window; false when `id` is not one.
bool media_window_event(App& app, platform::EventLoop& loop, platform::WindowId id, const platform::WindowEvent& event);

// Asks for a redraw of every media window that needs one or whose next repaint has come;
// the earliest pending repaint instant, for the loop's wait.
std::optional<platform::Instant> request_media_window_redraws(App& app, platform::Instant now);

// Marks every media window for repaint.
void repaint_media_windows(App& app);

// Clears the flag and asks for a pass 16 ms from now unless an earlier one is pending.
void schedule_dialog_repaint(bool& needs_repaint, std::optional<platform::Instant>& deadline, platform::Instant now);

// After files were moved: the invoking window (when still open) shows the destination with
// the moved files selected (and, for a new group, its name open for editing); every other
// window on the destination selects them too.
void follow_moved_media(App& app, std::optional<platform::WindowId> invoking, const action::MoveDestination& destination,
                        const MediaSelection& moved);

// After "New Group…" from a media window: that window shows the new (last) group with its
// name open for editing.
void show_new_group(App& app, platform::WindowId id);

// Takes what the edits asked of the media windows and carries it out, in the order asked.
void apply_media_window_follow_ups(App& app);

// After an import: every window showing the group selects the imported files.
void select_in_windows_showing(App& app, const GroupReference& group, const MediaSelection& files);

}  // namespace tavio
