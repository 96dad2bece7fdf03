/*
 * Keeps the app's list of media windows. It opens windows or raises one, closes them, routes their
 * events, schedules their redraws, and applies what edits asked of them afterwards. Opening
 * resolves a pane's group key against the open document, and a window already on that group is
 * brought forward instead of being duplicated. Most events only queue input on the window and set
 * needs_repaint. Only RedrawRequested runs the pass, and request_media_window_redraws turns the
 * flags and next_repaint deadlines into redraw requests. Follow-ups queued on the app are taken
 * out as a batch and applied in queue order.
 */
#include "tavio/app/media_window/media_windows.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "base/log.h"
#include "present/media/media_plans.h"
#include "tavio/app/core/app.h"
#include "tavio/app/core/key_routing.h"
#include "tavio/app/media_window/media_frame_snapshot.h"
#include "tavio/app/media_window/media_window_pass.h"
#include "tavio/app/core/window_bookkeeping.h"

namespace tavio {
namespace {

constexpr platform::LogicalSize kMediaWindowSize{980, 560};
constexpr platform::LogicalSize kMediaWindowMinimum{640, 300};

// Null when no document is loaded; callers treat that as having no groups.
const std::vector<datasource::MediaGroup>* document_groups(const App& app) {
  const datasource::LoadedDocument* loaded = open_loaded_document(app);
  return loaded ? &loaded->document.media_groups : nullptr;
}

void bring_forward(MediaWindow& window) {
  window.window->set_minimized(false);
  window.window->focus();
  window.needs_repaint = true;
}

// The group a pane's key names (its own key, or the one made up for a keyless group).
std::optional<MediaWindowTarget> requested_target(const std::vector<datasource::MediaGroup>* groups,
                                                  const std::optional<std::string>& key) {
  // The generated keys run parallel to the groups. The loop is bounded by both sizes so it never
  // indexes past either, and the first matching key wins.
  if (!groups || !key) return std::nullopt;
  const std::vector<std::string> keys = present::media_group_keys(*groups);
  for (std::size_t i = 0; i < keys.size() && i < groups->size(); ++i) {
    if (keys[i] == *key) return target_of_group((*groups)[i]);
  }
  return std::nullopt;
}

MediaSelection readdressed(const MediaSelection& files, const GroupReference& group) {
  MediaSelection out = files;
  for (MediaFileReference& file : out) file.group = group;
  return out;
}

}  // namespace

void open_media_window(App& app, platform::EventLoop& loop, const std::optional<std::string>& group_key) {
  const std::vector<datasource::MediaGroup>* groups = document_groups(app);
  const std::optional<MediaWindowTarget> requested = requested_target(groups, group_key);
  // A key that is missing or does not resolve raises the last window in the list. Only when no
  // window is open does it fall through to open one on the first group. A resolved key raises the
  // window on that group, or else opens a new one on it.
  if (!requested) {
    if (!app.media_windows.empty()) {
      bring_forward(app.media_windows.back());
      return;
    }
  } else {
    // The targets are listed in window order, so the index that find_media_window_for_group
    // returns addresses app.media_windows directly.
    std::vector<std::optional<MediaWindowTarget>> targets;
    for (const MediaWindow& window : app.media_windows) targets.push_back(window.target);
    if (const auto open = find_media_window_for_group(*groups, targets, *requested)) {
      bring_forward(app.media_windows[*open]);
      return;
    }
  }
  // Raising needs no GPU, but creating a window does.
  if (!app.gpu) return;
  platform::WindowAttributes attributes;
  attributes.title = kMediaWindowTitle;
  attributes.inner_size = kMediaWindowSize;
  attributes.min_inner_size = kMediaWindowMinimum;
  auto os_window = platform::OsWindow::create(loop, attributes);
  if (!os_window) {
    base::log("tavio", "could not create the media window: {}", os_window.error());
    return;
  }
  auto gui = platform::GuiWindow::create(*os_window, app.gpu->gl, app.gpu->fonts);
  // On either failure the error is logged and nothing is added to the list.
  if (!gui) {
    base::log("tavio", "could not create the media window's surface: {}", gui.error());
    return;
  }
  MediaWindow window;
  window.window = std::move(*os_window);
  window.gui = std::move(*gui);
  window.surface_config = surface_config_for(window.window->inner_size());
  // With no document loaded the window opens with no target.
  window.target = requested ? requested : (groups ? first_group_target(*groups) : std::nullopt);
  // The menu is attached by the window's id, read after the OS window was moved in and before the
  // MediaWindow is moved into the list.
  if (app.native_menu) app.native_menu->attach(window.id());
  // Asks for a first redraw, which runs the window's first pass.
  window.window->request_redraw();
  app.media_windows.push_back(std::move(window));
}

void close_media_window(App& app, platform::WindowId id) {
  const auto found = std::find_if(app.media_windows.begin(), app.media_windows.end(),
                                  [id](const MediaWindow& window) { return window.id() == id; });
  if (found == app.media_windows.end()) return;
  // Read before the erase, which destroys the window and invalidates `found`.
  const bool had_selection = !found->selection.selected.empty();
  if (app.native_menu) app.native_menu->detach(id);
  app.media_windows.erase(found);
  // A scan this window started is dropped by the next turn (its window is gone).
  if (had_selection) mark_document_windows_for_repaint(app);
}

void close_all_media_windows(App& app) {
  while (!app.media_windows.empty()) close_media_window(app, app.media_windows.back().id());
}

bool media_window_event(App& app, platform::EventLoop& loop, platform::WindowId id, const platform::WindowEvent& event) {
  MediaWindow* window = find_media_window(app, id);
  if (window == nullptr) return false;
  // Raw events go to the GUI first; any it consumes marks the window for repaint, whatever the
  // event kind.
  if (event.raw && window->gui->handle_event(*event.raw)) window->needs_repaint = true;
  std::visit(
      [&](const auto& kind) {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, platform::Resized>) {
          window->surface_config = surface_config_for({kind.width, kind.height});
          window->needs_repaint = true;
        } else if constexpr (std::is_same_v<Kind, platform::CloseRequested>) {
          // The window is erased here, and nothing after this branch uses the pointer.
          close_media_window(app, id);
        } else if constexpr (std::is_same_v<Kind, platform::ModifiersChanged>) {
          window->modifiers = kind.state;
        } else if constexpr (std::is_same_v<Kind, platform::KeyboardInput>) {
          if (kind.pressed) {
            // Each press is queued with the modifiers from the last ModifiersChanged event before
            // chord handling can close the window.
            window->key_presses.push_back({kind.key, window->modifiers});
            window->needs_repaint = true;
            // May close windows: the window is not touched after it.
            handle_typed_chord(app, id, kWindowKindMedia, kind.key, window->modifiers);
          }
        } else if constexpr (std::is_same_v<Kind, platform::DropBegan>) {
          window->drag_active = true;
          window->needs_repaint = true;
        } else if constexpr (std::is_same_v<Kind, platform::FileDropped>) {
          // Paths collect over all FileDropped events of a drop. DropCompleted only clears the
          // drag flag and leaves them queued.
          window->dropped_paths.emplace_back(kind.path);
          window->needs_repaint = true;
        } else if constexpr (std::is_same_v<Kind, platform::DropCompleted>) {
          window->drag_active = false;
          window->needs_repaint = true;
        } else if constexpr (std::is_same_v<Kind, platform::RedrawRequested>) {
          run_media_window_pass(app, loop, id);
        }
      },
      event.kind);
  // True for every event of a media window, including kinds it ignores.
  return true;
}

std::optional<platform::Instant> request_media_window_redraws(App& app, platform::Instant now) {
  std::optional<platform::Instant> earliest;
  for (MediaWindow& window : app.media_windows) {
    // Due windows get a redraw and do not count toward the result. At now = 100 ms, with deadlines
    // of 90, 150 and 120, the first is redrawn and 120 is returned.
    if (window.needs_repaint || (window.next_repaint && *window.next_repaint <= now)) {
      window.window->request_redraw();
    } else if (window.next_repaint && (!earliest || *window.next_repaint < *earliest)) {
      earliest = window.next_repaint;
    }
  }
  return earliest;
}

void repaint_media_windows(App& app) {
  for (MediaWindow& window : app.media_windows) window.needs_repaint = true;
}

void schedule_dialog_repaint(bool& needs_repaint, std::optional<platform::Instant>& deadline, platform::Instant now) {
  needs_repaint = false;
  const platform::Instant retry = now + kMediaRetryDelay;
  // An earlier deadline is kept. At now = 0 a pending 10 ms stays, a pending 40 ms becomes 16 ms,
  // and none becomes 16 ms.
  if (!deadline || *deadline > retry) deadline = retry;
}

void follow_moved_media(App& app, std::optional<platform::WindowId> invoking, const action::MoveDestination& destination,
                        const MediaSelection& moved) {
  const std::vector<datasource::MediaGroup>* groups = document_groups(app);
  // A new group is taken to be the document's last one, so an empty group list leaves nothing to
  // follow.
  if (!groups || groups->empty()) return;
  const bool new_group = std::holds_alternative<action::MoveDestinationNewGroup>(destination);
  const GroupReference group =
      new_group ? target_of_group(groups->back()) : std::get<action::MoveDestinationExisting>(destination).group;
  const MediaSelection files = readdressed(moved, group);
  for (MediaWindow& window : app.media_windows) {
    // The invoking window is retargeted and its group state reset, in that order. The rename for a
    // new group is set after the reset, so the reset cannot clear it.
    if (invoking && window.id() == *invoking) {
      window.target = group;
      window.reset_group_state();
      if (new_group) window.rename = GroupRenameState::for_group(groups->back());
      window.request_selection(files);
    } else if (window.shows_group(group)) {
      window.request_selection(files);
    }
  }
}

void show_new_group(App& app, platform::WindowId id) {
  const std::vector<datasource::MediaGroup>* groups = document_groups(app);
  MediaWindow* window = find_media_window(app, id);
  // Returns when the window is gone, no document is loaded or it has no groups.
  if (!groups || groups->empty() || window == nullptr) return;
  window->target = last_group_target(*groups);
  window->reset_group_state();
  window->rename = GroupRenameState::for_group(groups->back());
  window->needs_repaint = true;
}

void apply_media_window_follow_ups(App& app) {
  // The queue is emptied before anything is applied. A follow-up queued while applying waits for
  // the next call.
  for (const MediaWindowFollowUp& follow_up : std::exchange(app.media_window_follow_ups, {})) {
    if (const auto* moved = std::get_if<FollowMovedMedia>(&follow_up)) {
      follow_moved_media(app, moved->invoking, moved->destination, moved->moved);
    } else if (const auto* created = std::get_if<ShowNewGroup>(&follow_up)) {
      show_new_group(app, created->window);
    }
  }
}

void select_in_windows_showing(App& app, const GroupReference& group, const MediaSelection& files) {
  for (MediaWindow& window : app.media_windows) {
    // Only windows already showing the group change; no window is retargeted.
    if (window.shows_group(group)) window.request_selection(files);
  }
}

}  // namespace tavio
