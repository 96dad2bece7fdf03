// The first resume: the main window where it was last, the GPU context and its fonts, the
// platform services, the other remembered windows, the menu bar, and the document asked for
// on the command line.

#include <utility>
#include <vector>

#include "base/log.h"
#include "tavio/app/commands/document_open.h"
#include "tavio/app/core/app.h"
#include "tavio/app/core/document_window.h"
#include "tavio/app/core/menu_sync.h"
#include "tavio/app/core/window_placement.h"
#include "tavio/app/panes/media/imgui_overlay_painter.h"
#include "tavio/app/widgets/gui_text.h"
#include "tavio/platform/fonts.h"

namespace tavio {

// Runs its setup once: the guard on gpu returns at once whenever a GPU context is already
// installed. The order matters because gpu is set only after the GL context, the fonts, the
// platform services and the main window's compositor record have all succeeded, and the remembered
// windows, menu bar and command-line document come after it.
void App::resumed(platform::EventLoop& loop) {
  if (gpu) return;
  // The first persisted window is the main one; with nothing remembered, a default record is used,
  // so its frame, timeline and layout start empty.
  const PersistedWindow main_record = state.windows.empty() ? PersistedWindow{} : state.windows.front();

  // The remembered frame is fitted against the monitors present now; a non-empty off-screen line
  // is only logged, and the window still opens with the adjusted attributes.
  const Placement placement = restore_window_position(new_window_attributes(second_instance),
                                                      remembered_frame(main_record),
                                                      monitor_rects(platform::list_monitors(loop)));
  if (!placement.off_screen_line.empty()) base::log_line("tavio", placement.off_screen_line);
  auto window = platform::OsWindow::create(loop, placement.attributes);
  if (!window) return fail(loop, window.error());

  GpuContext context;
  auto gl = platform::WindowGl::create(loop);
  if (!gl) return fail(loop, gl.error());
  context.gl = std::move(*gl);
  present::warn_if_no_16bit_norm(*context.gl->device());
  context.importer = present::make_frame_importer(context.gl->device());
  auto font_files = platform::find_gui_fonts();
  if (!font_files) return fail(loop, "fonts: " + font_files.error());
  auto fonts = platform::GuiFonts::load(*font_files, gui_font_sizes(), overlay_gui_font());
  if (!fonts) return fail(loop, "fonts: " + fonts.error());
  context.fonts = std::move(*fonts);

  start_platform_services(context);

  // Each window takes the next serial, so the main window's serial is the counter's value before
  // this call.
  const std::uint64_t serial = window_serial++;
  auto record = setup_window_compositor(*window, context, main_record.timeline, main_record.layout, serial, loop.now());
  if (!record) return fail(loop, record.error());
  const WindowId id = (*window)->id();
  last_focused_window = id;
  main_window = id;
  windows.insert_or_assign(id, std::move(*record));
  // The context moves into gpu only now, after the main window's record is stored, so an earlier
  // failure leaves gpu empty.
  gpu = std::move(context);

  const std::vector<MonitorRect> monitors = monitor_rects(platform::list_monitors(loop));
  // The loop runs over a copy of the remembered windows and starts at index 1, since index 0 was
  // used for the main window: three remembered windows open two more here.
  const std::vector<PersistedWindow> remembered = state.windows;
  for (std::size_t i = 1; i < remembered.size(); ++i) create_document_window(loop, RestoreWindow{remembered[i]}, monitors);

  // The menu is built after every window exists, so the attach loop below reaches each of them,
  // the main one included.
  native_menu = build_native_menu();
  refresh_open_recent(*this);
  native_menu->check_overlay_scale(state.settings.overlay_scale);
  native_menu->updates_item->text = update_status.help_label;
  for (const auto& [window_id, window] : windows) native_menu->attach(window_id);

  // The exchange takes the command-line path once; the document opens only when the
  // unsaved-changes prompt lets it go on.
  if (auto path = std::exchange(open_path, std::nullopt)) {
    if (confirm_unsaved_changes(*this, "Save changes before closing?")) open_document(*this, std::move(*path), false);
  }
}

}  // namespace tavio
