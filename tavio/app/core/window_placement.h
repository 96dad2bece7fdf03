#pragma once
// Where document windows open and what their title bars say: a remembered frame is applied
// only when it is usable and lies far enough on a current monitor; a new view is centred on
// the monitor of the window the user works in, cascading down and right while it still fits.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tavio/app/core/build_info.h"
#include "tavio/platform/os_window.h"
#include "tavio/state/app_state.h"

namespace tavio {

// A rectangle in logical pixels (screen units divided by the scale factor).
struct LogicalRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  bool operator==(const LogicalRect&) const = default;
};

// A window's client area: its top-left corner in screen coordinates and its size.
using WindowFrame = LogicalRect;
// A monitor's place and size in the virtual screen.
using MonitorRect = LogicalRect;

// The monitors as rectangles in logical pixels; a monitor's scale factor is its DPI / 96
// (1 when the DPI is unknown).
std::vector<MonitorRect> monitor_rects(const std::vector<platform::Monitor>& monitors);

// The attributes every document window starts from: the title without a document and the
// smallest size the window may be made.
platform::WindowAttributes new_window_attributes(bool second_instance);

struct Placement {
  platform::WindowAttributes attributes;
  // The line to log when a remembered position is not applied; empty otherwise.
  std::string off_screen_line;
};

// Applies a remembered frame: its size when usable (finite, at least 50 × 50), its position
// only when the monitor list is empty or a monitor overlaps the frame by at least
// min(width, 120) across and min(height, 40) down. Without a usable frame: 1280 × 760 and a
// position of the system's choosing.
Placement restore_window_position(platform::WindowAttributes attributes, const std::optional<WindowFrame>& frame,
                                  const std::vector<MonitorRect>& monitors);

// A new view: 700 × 500, centred on the monitor holding the reference frame's top-left
// corner (else the first monitor), moved 24 × (open − 1) down and right unless that would
// cross the monitor's right or bottom edge. Without monitors only the size is set.
platform::WindowAttributes place_new_view(platform::WindowAttributes attributes,
                                          const std::optional<WindowFrame>& reference, std::size_t open_windows,
                                          const std::vector<MonitorRect>& monitors);

// The product title (marked in a second instance), preceded by the document name and " — "
// when there is one.
std::string window_title(std::string_view document_name, bool second_instance);

// The file-name part of the document's path, or its title when the path has none.
std::string document_display_name(std::string_view path, std::string_view title);

// The frame a window was remembered with; none when it had none.
std::optional<WindowFrame> remembered_frame(const PersistedWindow& window);

// A window's client area in logical pixels, from its physical origin, size and scale factor.
std::optional<WindowFrame> window_frame(const platform::OsWindow& window);

}  // namespace tavio
