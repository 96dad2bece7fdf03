/*
 * Decides where document windows open and how they are titled, working in logical units
 * throughout. `monitor_rects` converts monitor geometry once. `restore_window_position` reuses a
 * remembered frame only when it is sane and enough of it lands on some monitor. `place_new_view`
 * centres a fixed-size view on the reference window's monitor and cascades it by the number of
 * open windows. `window_frame` and `remembered_frame` supply the frames these take, one from a
 * live window and one from a stored four-number array.
 */
#include "tavio/app/core/window_placement.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/number_text.h"

namespace tavio {

using base::plain_number;
namespace {

constexpr double kDefaultWidth = 1280;
constexpr double kDefaultHeight = 760;
constexpr double kNewViewWidth = 700;
constexpr double kNewViewHeight = 500;
constexpr double kCascadeStep = 24;

// Rejects NaN or infinite values and frames under 50 units on either side, so a damaged stored
// frame falls back to the default size.
bool usable(const WindowFrame& f) {
  return std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.width) && std::isfinite(f.height) &&
         f.width >= 50 && f.height >= 50;
}

// Measures the overlap on each axis. At least 120 units across (or the whole width of a narrower
// frame) and 40 down must be visible. For example, an 800-wide frame at x=1900 on a monitor 1920
// wide overlaps by 20 and counts as off-screen.
bool far_enough_on(const MonitorRect& m, const WindowFrame& f) {
  const double across = std::min(m.x + m.width, f.x + f.width) - std::max(m.x, f.x);
  const double down = std::min(m.y + m.height, f.y + f.height) - std::max(m.y, f.y);
  return across >= std::min(f.width, 120.0) && down >= std::min(f.height, 40.0);
}

// Half-open test: a point on a monitor's right or bottom edge belongs to its neighbour, not to it.
bool holds(const MonitorRect& m, double x, double y) {
  return m.x <= x && x < m.x + m.width && m.y <= y && y < m.y + m.height;
}

}  // namespace

std::vector<MonitorRect> monitor_rects(const std::vector<platform::Monitor>& monitors) {
  std::vector<MonitorRect> rects;
  rects.reserve(monitors.size());
  for (const platform::Monitor& m : monitors) {
    // Rectangles are divided by dpi/96, so 3840 pixels at 192 dpi become 1920. A missing or
    // non-positive dpi leaves them unscaled.
    const double scale = m.dpi && *m.dpi > 0 ? *m.dpi / 96.0 : 1.0;
    rects.push_back({m.x / scale, m.y / scale, m.width / scale, m.height / scale});
  }
  return rects;
}

platform::WindowAttributes new_window_attributes(bool second_instance) {
  platform::WindowAttributes attributes;
  attributes.title = window_title("", second_instance);
  attributes.min_inner_size = platform::LogicalSize{500, 340};
  return attributes;
}

Placement restore_window_position(platform::WindowAttributes attributes, const std::optional<WindowFrame>& frame,
                                  const std::vector<MonitorRect>& monitors) {
  Placement placement;
  if (!frame || !usable(*frame)) {
    attributes.inner_size = {kDefaultWidth, kDefaultHeight};
    attributes.position.reset();
    placement.attributes = std::move(attributes);
    return placement;
  }
  attributes.inner_size = {frame->width, frame->height};
  // With no monitors known, the remembered position is taken as it is.
  const bool on_screen =
      monitors.empty() || std::any_of(monitors.begin(), monitors.end(), [&](const MonitorRect& m) {
        return far_enough_on(m, *frame);
      });
  if (on_screen) {
    attributes.position = platform::LogicalPosition{frame->x, frame->y};
  } else {
    attributes.position.reset();
    // The line is only returned here; printing it is up to the caller.
    placement.off_screen_line = fmt::format("remembered window position {},{} is off-screen — letting the OS place it",
                                            plain_number(frame->x), plain_number(frame->y));
  }
  placement.attributes = std::move(attributes);
  return placement;
}

platform::WindowAttributes place_new_view(platform::WindowAttributes attributes,
                                          const std::optional<WindowFrame>& reference, std::size_t open_windows,
                                          const std::vector<MonitorRect>& monitors) {
  attributes.inner_size = {kNewViewWidth, kNewViewHeight};
  attributes.position.reset();
  if (monitors.empty()) return attributes;
  // The first monitor is the default. A reference window's top-left corner picks the monitor that
  // holds it, and a corner between monitors keeps the default.
  const MonitorRect* target = &monitors.front();
  if (reference) {
    auto it = std::find_if(monitors.begin(), monitors.end(),
                           [&](const MonitorRect& m) { return holds(m, reference->x, reference->y); });
    if (it != monitors.end()) target = &*it;
  }
  const double left = target->x + (target->width - kNewViewWidth) / 2;
  const double top = target->y + (target->height - kNewViewHeight) / 2;
  // The first window opens centred, and each further one shifts 24 units right and down: three
  // open windows give an offset of 48.
  double offset = open_windows == 0 ? 0.0 : kCascadeStep * static_cast<double>(open_windows - 1);
  // A cascaded window that would cross the monitor's right or bottom edge goes back to the centre
  // instead.
  if (left + offset + kNewViewWidth > target->x + target->width ||
      top + offset + kNewViewHeight > target->y + target->height) {
    offset = 0;
  }
  attributes.position = platform::LogicalPosition{left + offset, top + offset};
  return attributes;
}

std::string window_title(std::string_view document_name, bool second_instance) {
  std::string product(kProductTitle);
  if (second_instance) product += " (2nd instance)";
  if (document_name.empty()) return product;
  return fmt::format("{} — {}", document_name, product);
}

std::string document_display_name(std::string_view path, std::string_view title) {
  const std::string name = std::filesystem::path(std::string(path)).filename().string();
  // A path with no file-name part, such as an empty one, shows the document's title as it is.
  if (name.empty()) return std::string(title);
  // Bytes that are not UTF-8 become U+FFFD, so the title bar always gets valid text.
  std::string text;
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    // The lead byte decides the sequence length: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx
    // gives 3 and 11110xxx gives 4. Any other byte, a stray continuation byte for instance, gives
    // 0. For example, 0xC3 0xA9 gives length 2, and 0xA9 passes the 10xxxxxx check.
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool valid = length != 0 && i + length <= name.size();
    for (std::size_t k = 1; valid && k < length; ++k) valid = (static_cast<unsigned char>(name[i + k]) >> 6) == 0x2;
    if (valid) {
      text.append(name, i, length);
      i += length;
    } else {
      text += "\xEF\xBF\xBD";
      // Only the bad byte is skipped, so a truncated sequence such as 0xE2 0x82 at the end becomes
      // two replacements, one per byte.
      ++i;
    }
  }
  return text;
}

std::optional<WindowFrame> window_frame(const platform::OsWindow& window) {
  const auto origin = window.inner_position();
  if (!origin) return std::nullopt;
  // Position and size arrive in physical pixels and are divided by the scale factor, matching the
  // logical frames used for placement.
  const double scale = window.scale_factor();
  const platform::PhysicalSize size = window.inner_size();
  return WindowFrame{origin->x / scale, origin->y / scale, size.width / scale, size.height / scale};
}

std::optional<WindowFrame> remembered_frame(const PersistedWindow& window) {
  if (!window.frame) return std::nullopt;
  const auto& f = *window.frame;
  // The stored order is x, y, width, height, the order in which `frame_array` writes it.
  return WindowFrame{f[0], f[1], f[2], f[3]};
}

}  // namespace tavio
