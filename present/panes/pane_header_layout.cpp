#include "present/panes/pane_header_layout.h"

#include <cmath>

#include <fmt/format.h>

namespace present {

std::string_view pane_kind_name(PaneKind kind) {
  switch (kind) {
    case PaneKind::Media: return "Media";
    case PaneKind::Map: return "Map";
    case PaneKind::Chart: return "Chart";
    case PaneKind::Number: return "Number";
    case PaneKind::Comments: return "Comments";
    case PaneKind::Empty: return "Empty";
  }
  return "Empty";
}

std::vector<std::pair<std::uint64_t, std::string>> collect_pane_kind_labels(const std::vector<PaneEntry>& leaves) {
  std::vector<std::pair<std::uint64_t, std::string>> labels;
  for (const PaneEntry& leaf : leaves) {
    if (leaf.content.is_media()) continue;
    labels.emplace_back(leaf.pane, std::string(pane_kind_name(leaf.content.kind())));
  }
  return labels;
}

bool layout_buttons_fit(float row_width) { return row_width >= kLayoutButtonsMinWidth; }

bool controls_fit(float room, std::initializer_list<float> widths, float spacing) {
  float needed = 0;
  bool first = true;
  for (const float width : widths) {
    needed += (first ? 0.0f : spacing) + width;
    first = false;
  }
  return needed <= room;
}

HeaderBadgeSlots header_badge_slots(float available, bool has_bearing, bool has_window, bool has_map_zoom) {
  HeaderBadgeSlots shown;
  float room = available - kBadgeRoomReserve;
  const struct {
    bool present;
    float width;
    bool* shown;
  } slots[] = {{has_bearing, kBearingBadgeWidth, &shown.bearing},
               {has_window, kWindowBadgesWidth, &shown.window},
               {has_map_zoom, kMapZoomWidth, &shown.map_zoom}};
  for (const auto& slot : slots) {
    if (!slot.present) continue;
    if (slot.width > room) break;
    *slot.shown = true;
    room -= slot.width;
  }
  return shown;
}

std::string format_bearing_label(double degrees) {
  if (!std::isfinite(degrees)) return "000°";
  double whole = std::fmod(std::round(degrees), 360.0);
  if (whole < 0) whole += 360.0;
  const auto value = static_cast<unsigned>(whole) % 360u;
  return fmt::format("{:03}°", value);
}

}  // namespace present
