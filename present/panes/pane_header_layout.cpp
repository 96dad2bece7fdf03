/*
 * Decides a pane header's contents from widths alone: kind names, which controls and badges fit,
 * and the bearing label. plan_header_row first tries a row with the layout buttons, then falls
 * back to one with the "…" menu. Each time it hands the room left to plan_controls, which sizes
 * the picker, then places badges through header_badge_slots, then the remaining controls through
 * controls_that_fit.
 */
#include "present/panes/pane_header_layout.h"

#include <algorithm>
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
  // Reached only for a value outside the listed kinds.
  return "Empty";
}

std::vector<std::pair<std::uint64_t, std::string>> collect_pane_kind_labels(const std::vector<PaneEntry>& leaves) {
  std::vector<std::pair<std::uint64_t, std::string>> labels;
  for (const PaneEntry& leaf : leaves) {
    // Media panes are skipped because their title comes from their group.
    if (leaf.content.is_media()) continue;
    labels.emplace_back(leaf.pane, std::string(pane_kind_name(leaf.content.kind())));
  }
  return labels;
}

bool layout_buttons_fit(float row_width) { return row_width >= kLayoutButtonsMinWidth; }

std::size_t controls_that_fit(float room, const std::vector<float>& widths, float spacing) {
  float needed = 0;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    // Example: room 100, widths {40, 30, 30}, spacing 5. The running need goes 40, 75, 110, so 2
    // fit. The negated test also stops at a NaN.
    needed += (i == 0 ? 0.0f : spacing) + widths[i];
    if (!(needed <= room)) return i;
  }
  return widths.size();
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
    // The loop breaks rather than skipping, so a narrower later slot is never placed after one
    // that did not fit.
    if (slot.width > room) break;
    *slot.shown = true;
    room -= slot.width;
  }
  return shown;
}

namespace {

float slot_widths(const HeaderBadgeSlots& shown) {
  return (shown.bearing ? kBearingBadgeWidth : 0.0f) + (shown.window ? kWindowBadgesWidth : 0.0f) +
         (shown.map_zoom ? kMapZoomWidth : 0.0f);
}

// The pane's own controls laid out in `room`, the width from the row's left edge to the edge
// they must end before.
HeaderRowPlan plan_controls(const HeaderRowWidths& widths, float room) {
  HeaderRowPlan plan;
  // The picker narrows to the room. Below its least width the plan stays empty: no picker, badges
  // or controls.
  const float picker = std::min(widths.picker, room);
  if (!(picker >= widths.picker_least)) return plan;
  plan.picker = picker;
  // Every later control is preceded by the spacing; each badge slot's width includes it.
  const float after_picker = room - picker - widths.spacing;
  plan.badges = header_badge_slots(after_picker, widths.bearing, widths.window, widths.map_zoom);
  // Controls get only the room the shown badges leave.
  plan.controls_shown = controls_that_fit(after_picker - slot_widths(plan.badges), widths.controls, widths.spacing);
  return plan;
}

}  // namespace

HeaderRowPlan plan_header_row(const HeaderRowWidths& widths) {
  if (layout_buttons_fit(widths.row)) {
    HeaderRowPlan plan = plan_controls(widths, widths.row - widths.layout_buttons - widths.spacing);
    // This plan is kept only if the picker kept its full width and every control fit. Dropped
    // badges do not matter here.
    if (plan.picker == widths.picker && plan.controls_shown == widths.controls.size()) {
      plan.layout_buttons = true;
      return plan;
    }
  }
  // Fallback: the "…" menu takes the right edge instead of the layout buttons.
  return plan_controls(widths, widths.row - widths.more_menu - widths.spacing);
}

std::string format_bearing_label(double degrees) {
  if (!std::isfinite(degrees)) return "000°";
  // Example: -30.4 rounds to -30, fmod keeps the sign, and adding 360 gives 330. 359.6 rounds to
  // 360, which fmod turns into 0.
  double whole = std::fmod(std::round(degrees), 360.0);
  if (whole < 0) whole += 360.0;
  const auto value = static_cast<unsigned>(whole) % 360u;
  return fmt::format("{:03}°", value);
}

}  // namespace present
