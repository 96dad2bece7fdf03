#pragma once
// Small operations on the set of open windows that many parts of the application share:
// marking them for repaint, their titles, which window owns a dialog, recording them into the
// stored state, and forgetting the open document after a failed open.

#include <optional>
#include <string_view>
#include <vector>

#include "tavio/platform/event_loop.h"

namespace tavio {

class App;
struct MediaWindow;
namespace platform {
class OsWindow;
}

// The open media window with that id; none for any other id.
MediaWindow* find_media_window(App& app, platform::WindowId id);
bool is_media_window(const App& app, platform::WindowId id);
// Whether a text field of the media window has the keyboard (for menu Undo and Redo).
bool media_window_wants_text_input(const App& app, platform::WindowId id);

// Marks every document window and every media window as needing a repaint.
void request_repaint_all(App& app);
// Marks every document window as needing a repaint.
void mark_document_windows_for_repaint(App& app);

// Every document window's title for a document named `name` (the product title alone for
// an empty name).
void set_window_titles(App& app, std::string_view name);
// The open document's name (its file name, else its title), " (edited)" while edited.
void update_window_titles(App& app);

// The window a request without a window of its own belongs to: the first media window with
// the keyboard focus, else the settings window when it has it, else the last focused document
// window while it exists, else any document window.
std::optional<platform::WindowId> focused_window(const App& app);
// The document window a document command goes to: the last focused document window while it
// exists, else any document window (a focused media or settings window does not take it).
std::optional<platform::WindowId> focused_document_window(const App& app);

// A window as `pick_focused_window` weighs it: its id and whether it has the keyboard focus.
struct WindowFocus {
  platform::WindowId id = 0;
  bool focused = false;
};
// The choice of `focused_window` over the media windows in list order, the settings window
// when open, the last focused document window and the document windows in map order.
std::optional<platform::WindowId> pick_focused_window(const std::vector<WindowFocus>& media_windows,
                                                      std::optional<WindowFocus> settings_window,
                                                      std::optional<platform::WindowId> last_focused,
                                                      const std::vector<platform::WindowId>& document_windows);
// The OS window that owns a box or dialog for `id` (else the focused window); null for none.
const platform::OsWindow* dialog_parent_window(const App& app, std::optional<platform::WindowId> id = std::nullopt);

// Records the open document windows, in creation order, into the state's `windows` (nothing
// without windows; nothing is written to disk). With a document open the live layouts are
// recorded, their media panes labelled with the groups' current labels, and become the
// windows' remembered layouts; without one the remembered layouts are recorded.
void snapshot_open_windows(App& app);

// Forgets the open document: its unresolved media, its stored windows are recorded and saved,
// the document is dropped and every window shows the product title and no picture.
void close_current_document(App& app);

}  // namespace tavio
