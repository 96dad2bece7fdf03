// Window events of document windows: GUI input, size, closing, focus, modifiers, occlusion
// and redraws.

#include <type_traits>

#include "tavio/app/chrome/settings_window_events.h"
#include "tavio/app/core/app.h"
#include "tavio/app/commands/document_open.h"
#include "tavio/app/core/key_routing.h"
#include "tavio/app/media_window/media_windows.h"
#include "tavio/app/core/playback.h"
#include "tavio/app/core/window_bookkeeping.h"
#include "tavio/telemetry/telemetry.h"

namespace tavio {

void App::window_event(platform::EventLoop& loop, WindowId id, const platform::WindowEvent& event) {
  if (const auto* focus = std::get_if<platform::Focused>(&event.kind); focus && focus->focused && native_menu) {
    native_menu->set_focus_state(static_cast<WindowKind>(window_kind_of(*this, id)));
  }
  if (settings_window_event(*this, loop, id, event)) return;
  if (media_window_event(*this, loop, id, event)) return;
  auto found = windows.find(id);
  DocumentWindow* window = found == windows.end() ? nullptr : &found->second;
  if (window != nullptr && event.raw && window->gui->handle_event(*event.raw)) window->needs_repaint = true;
  std::visit(
      [&](const auto& kind) {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, platform::Resized>) {
          if (window != nullptr && gpu) window->surface_config = surface_config_for({kind.width, kind.height});
        } else if constexpr (std::is_same_v<Kind, platform::CloseRequested>) {
          close_document_window(id);
        } else if constexpr (std::is_same_v<Kind, platform::Focused>) {
          if (kind.focused && window != nullptr) last_focused_window = id;
        } else if constexpr (std::is_same_v<Kind, platform::KeyboardInput>) {
          if (kind.pressed && window != nullptr) {
            handle_window_key_down(*this, id, kind);
            window->needs_repaint = true;
          }
        } else if constexpr (std::is_same_v<Kind, platform::TextInput>) {
          if (window != nullptr) {
            handle_window_text(*this, id, kind.text);
            window->needs_repaint = true;
          }
        } else if constexpr (std::is_same_v<Kind, platform::ModifiersChanged>) {
          if (window != nullptr) window->modifiers = kind.state;
        } else if constexpr (std::is_same_v<Kind, platform::Occluded>) {
          // A headless run's windows are never on a screen, so never covered.
          if (window != nullptr && !headless) {
            window->occluded = kind.occluded;
            if (!kind.occluded) {
              window->needs_repaint = true;
              window->window->request_redraw();
            }
          }
        } else if constexpr (std::is_same_v<Kind, platform::RedrawRequested>) {
          redraw_window(loop, id);
        }
      },
      event.kind);
}

void App::audio_device_removed(platform::EventLoop&) {
  if (audio) audio->report_stream_error("the output device was removed");
}

void App::close_document_window(WindowId id) {
  if (windows.size() == 1 && !confirm_unsaved_changes(*this, "Save changes before closing?")) return;
  const bool last = windows.size() == 1;
  telemetry::add_breadcrumb("window", "user", telemetry::BreadcrumbLevel::Info,
                            last ? "close last window" : "close window",
                            {{"windows_before", base::json::JsonValue(static_cast<std::uint64_t>(windows.size()))}});
  // Recorded while the window still exists, so that the next run reopens it.
  if (last) snapshot_open_windows(*this);
  if (auto it = windows.find(id); it != windows.end()) {
    if (native_menu) native_menu->detach(id);
    closed_window_redraws += it->second.frames_drawn;
    end_timeline_gestures(*this, it->second);
    if (last_focused_window == id) last_focused_window.reset();
    windows.erase(it);
    // Groups only this window showed stop decoding.
    sync_playback_sessions(*this);
    if (!last) snapshot_open_windows(*this);
  }
  // The program never runs on without a document window. The settings window and the media
  // windows close with the last one; a running media scan is told to stop (its thread is
  // abandoned, and would otherwise scan on unseen).
  if (windows.empty()) {
    close_settings_window(*this);
    close_all_media_windows(*this);
    if (media_scan) media_scan->cancel();
    media_scan.reset();
    quit = true;
  }
}

}  // namespace tavio
