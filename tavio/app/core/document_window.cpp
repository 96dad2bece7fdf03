/*
 * Builds the record of a new document window around its OS window. It also answers the monitor's
 * refresh rate from a cache that is renewed at most once a second.
 */
#include "tavio/app/core/document_window.h"

#include <algorithm>

#include "tavio/app/core/compositor.h"

namespace tavio {

SurfaceConfig surface_config_for(platform::PhysicalSize size) {
  // A zero dimension becomes 1, so a 0×720 size gives 1×720.
  return {std::max<std::uint32_t>(size.width, 1), std::max<std::uint32_t>(size.height, 1)};
}

base::Result<DocumentWindow> setup_window_compositor(std::shared_ptr<platform::OsWindow> window,
                                                     const GpuContext& gpu, TimelineVisibility timeline,
                                                     std::optional<present::PersistedLayout> remembered_layout,
                                                     std::uint64_t serial, Instant now) {
  DocumentWindow record;
  record.surface_config = surface_config_for(window->inner_size());
  auto gui = platform::GuiWindow::create(window, gpu.gl, gpu.fonts);
  if (!gui) return std::move(gui).take_error();
  record.gui = std::move(*gui);
  // The compositor is installed into the GUI's resource store, so the GUI must exist first; either
  // failure returns its error and no record.
  if (auto status = install_compositor(*gpu.gl->device(), record.gui->resources()); !status) {
    return std::move(status).take_error();
  }
  record.window = std::move(window);
  record.layout = present::Layout::single_pane(present::PaneContent{});
  record.remembered_layout = std::move(remembered_layout);
  record.timeline.visibility = timeline;
  record.serial = serial;
  record.minimised_checked_at = now;
  record.retry_redraw_at = now;
  record.next_frame_at = now;
  return record;
}

std::optional<double> window_refresh_hz(DocumentWindow& window, double now) {
  // Queried at 10.0, a call at 10.4 reuses the last answer, even none, and a call at 11.0 asks
  // again; the lowest() start makes the first call ask.
  if (now - window.refresh_queried_at < 1.0) return window.refresh_rate;
  window.refresh_queried_at = now;
  window.refresh_rate.reset();
  if (auto monitor = window.window->current_monitor(); monitor && monitor->refresh_hz && *monitor->refresh_hz > 0) {
    window.refresh_rate = monitor->refresh_hz;
  }
  return window.refresh_rate;
}

}  // namespace tavio
