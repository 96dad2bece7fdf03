/*
 * Keeps the application's windows consistent with one another: lookups over the media-window list,
 * repaint flags, titles, the choice of focused window and the record of document windows in the
 * stored state. Focus is settled by `pick_focused_window`, which takes plain snapshots of ids and
 * focus flags rather than live windows; `focused_window` and `focused_document_window` build those
 * snapshots. `close_current_document` calls `snapshot_open_windows` while the document still
 * exists. Only then can the live layouts be labelled from the document's sessions and kept as the
 * windows' remembered layouts.
 */
#include "tavio/app/core/menu_sync.h"
#include "tavio/app/core/window_bookkeeping.h"

#include <algorithm>
#include <array>

#include "tavio/app/core/app.h"
#include "tavio/app/core/compositor.h"
#include "tavio/state/storage.h"

namespace tavio {
namespace {

// A window whose position is unknown stays none in the stored record instead of becoming zeros.
std::optional<std::array<double, 4>> frame_array(const std::optional<WindowFrame>& frame) {
  if (!frame) return std::nullopt;
  return std::array<double, 4>{frame->x, frame->y, frame->width, frame->height};
}

// Every pane of the window draws no picture until its media delivers one again.
void forget_pane_pictures(DocumentWindow& window) {
  prune_compositor_panes(window.gui->resources(), {});
  // The active pane is cleared too, so no pane stays marked active once its picture is gone.
  window.active_pane.reset();
}

}  // namespace

MediaWindow* find_media_window(App& app, platform::WindowId id) {
  // Linear search in list order; the first window with a matching id wins.
  const auto found = std::find_if(app.media_windows.begin(), app.media_windows.end(),
                                  [id](const MediaWindow& window) { return window.id() == id; });
  return found == app.media_windows.end() ? nullptr : &*found;
}

bool is_media_window(const App& app, platform::WindowId id) {
  return std::any_of(app.media_windows.begin(), app.media_windows.end(),
                     [id](const MediaWindow& window) { return window.id() == id; });
}

bool media_window_wants_text_input(const App& app, platform::WindowId id) {
  const auto found = std::find_if(app.media_windows.begin(), app.media_windows.end(),
                                  [id](const MediaWindow& window) { return window.id() == id; });
  // An id that names no media window answers false rather than failing.
  return found != app.media_windows.end() && found->gui->wants_text_input();
}

void request_repaint_all(App& app) {
  mark_document_windows_for_repaint(app);
  for (MediaWindow& window : app.media_windows) window.needs_repaint = true;
}

void mark_document_windows_for_repaint(App& app) {
  for (auto& [id, window] : app.windows) window.needs_repaint = true;
}

void set_window_titles(App& app, std::string_view name) {
  // One title is built and given to every document window; media windows and the settings window
  // are not touched here.
  const std::string title = window_title(name, app.second_instance);
  for (auto& [id, window] : app.windows) window.window->set_title(title);
}

void update_window_titles(App& app) {
  // Without a document nothing changes; `close_current_document` sets the bare product title
  // itself.
  if (!app.document) return;
  std::string name = document_display_name(app.document->path.string(), app.document->model.title);
  if (app.document->is_edited()) name += " (edited)";
  set_window_titles(app, name);
}

std::optional<platform::WindowId> pick_focused_window(const std::vector<WindowFocus>& media_windows,
                                                      std::optional<WindowFocus> settings_window,
                                                      std::optional<platform::WindowId> last_focused,
                                                      const std::vector<platform::WindowId>& document_windows) {
  // Media windows are weighed first. A focused one wins even over a focused settings window, and
  // among several focused ones the first in list order wins.
  for (const WindowFocus& window : media_windows) {
    if (window.focused) return window.id;
  }
  if (settings_window && settings_window->focused) return settings_window->id;
  // The last focused id counts only while it still names an open document window. Otherwise the
  // first remaining window is chosen: ids {3, 7} with a last focused 5 give 3.
  if (last_focused && std::find(document_windows.begin(), document_windows.end(), *last_focused) !=
                          document_windows.end()) {
    return last_focused;
  }
  if (!document_windows.empty()) return document_windows.front();
  return std::nullopt;
}

std::optional<platform::WindowId> focused_window(const App& app) {
  std::vector<WindowFocus> media;
  for (const MediaWindow& window : app.media_windows) media.push_back({window.id(), window.window->has_focus()});
  std::optional<WindowFocus> settings;
  if (app.settings_window) settings = WindowFocus{app.settings_window->window->id(), app.settings_window->window->has_focus()};
  std::vector<platform::WindowId> documents;
  for (const auto& [id, window] : app.windows) documents.push_back(id);
  return pick_focused_window(media, settings, app.last_focused_window, documents);
}

std::optional<platform::WindowId> focused_document_window(const App& app) {
  std::vector<platform::WindowId> documents;
  for (const auto& [id, window] : app.windows) documents.push_back(id);
  return pick_focused_window({}, std::nullopt, app.last_focused_window, documents);
}

const platform::OsWindow* dialog_parent_window(const App& app, std::optional<platform::WindowId> id) {
  // With no id given, the focused window is used. The id is then looked up among the media
  // windows, the settings window and the document windows in that order; an id that has since
  // closed gives null.
  if (!id) id = focused_window(app);
  if (!id) return nullptr;
  for (const MediaWindow& window : app.media_windows) {
    if (window.id() == *id) return window.window.get();
  }
  if (app.settings_window && app.settings_window->window->id() == *id) return app.settings_window->window.get();
  const auto found = app.windows.find(*id);
  return found == app.windows.end() ? nullptr : found->second.window.get();
}

void snapshot_open_windows(App& app) {
  // Without windows, the stored list is left as it was rather than emptied.
  if (app.windows.empty()) return;
  std::vector<present::MediaRef> labels;
  if (app.document) {
    // Each session's key is paired with its current label, so that `to_persisted` can name the
    // media panes.
    for (const PlaybackSession& session : app.document->sessions) labels.push_back({session.key, session.label});
  }
  std::vector<PersistedWindow> records;
  for (WindowId id : app.windows_in_order()) {
    DocumentWindow& window = app.windows.at(id);
    PersistedWindow record;
    if (app.document) {
      // Without a document, the layout remembered from an earlier snapshot is written back
      // unchanged, so the layout survives while no document is open.
      window.remembered_layout = window.layout.to_persisted(labels);
    }
    record.layout = window.remembered_layout;
    // The frame is none when the OS reports no position for the window.
    record.frame = frame_array(window_frame(*window.window));
    record.timeline = window.timeline.visibility;
    records.push_back(std::move(record));
  }
  app.state.windows = std::move(records);
}

void close_current_document(App& app) {
  app.unresolved_media.clear();
  app.document_watch.reset();
  // Snapshot and save must come before the document is dropped. After the reset the live layouts
  // could no longer be labelled, and only the remembered ones would be recorded.
  snapshot_open_windows(app);
  save_app_state(app.state);
  app.document.reset();
  // The save, undo and redo menu items are refreshed only after the reset, so they see that no
  // document is open.
  refresh_save_items(app);
  refresh_undo_redo_labels(app);
  // The audio output is given no sources, so nothing from the dropped document keeps playing.
  if (app.audio) app.audio->set_sources({});
  for (auto& [id, window] : app.windows) {
    forget_pane_pictures(window);
    window.window->set_title(window_title("", app.second_instance));
  }
}

}  // namespace tavio
