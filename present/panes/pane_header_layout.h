#pragma once
// What a pane header shows and where, decided without a window: the pane's kind name, whether
// the layout buttons fit, which badges get a place, and the bearing label of the view menu.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "present/layout/layout.h"

namespace present {

// "Map", "Chart", "Number", "Comments", "Empty"; media panes are titled by their group.
std::string_view pane_kind_name(PaneKind kind);

// (pane, kind name) of every pane that does not show media, in the order given.
std::vector<std::pair<std::uint64_t, std::string>> collect_pane_kind_labels(const std::vector<PaneEntry>& leaves);

// A header row narrower than this shows the "…" menu instead of the four layout buttons.
inline constexpr float kLayoutButtonsMinWidth = 248.0f;
bool layout_buttons_fit(float row_width);

// How many of the leading controls of these widths fit side by side, `spacing` apart, in the
// `room` between where the first would start and the edge they must end before.
std::size_t controls_that_fit(float room, const std::vector<float>& widths, float spacing);

// The badge places of a header, tried in this order with these widths.
inline constexpr float kBearingBadgeWidth = 46.0f;
inline constexpr float kWindowBadgesWidth = 84.0f;
inline constexpr float kMapZoomWidth = 44.0f;
inline constexpr float kBadgeRoomReserve = 25.0f;

struct HeaderBadgeSlots {
  bool bearing = false;
  bool window = false;
  bool map_zoom = false;
};

// Which of the present slots are shown with `available` points left in the header: the room is
// the available width less kBadgeRoomReserve; the slots are walked in order, each taking its
// width, and the first one that does not fit ends the walk.
HeaderBadgeSlots header_badge_slots(float available, bool has_bearing, bool has_window, bool has_map_zoom);

// The widths, in points, a header row is planned from.
struct HeaderRowWidths {
  float row = 0;
  float spacing = 0;         // between two neighbouring controls
  float layout_buttons = 0;  // the four layout buttons with the spacing between them
  float more_menu = 0;       // the "…" menu button
  float picker = 0;          // the kind picker
  float picker_least = 0;    // the narrowest kind picker that still opens its list
  bool bearing = false;      // the badge slots the pane has
  bool window = false;
  bool map_zoom = false;
  std::vector<float> controls;  // the pane's controls after the badges, in drawing order
};

// What a header row draws: every control either drawn whole or left to the "…" menu.
struct HeaderRowPlan {
  bool layout_buttons = false;  // else the "…" menu at the right edge
  float picker = 0;             // the kind picker's width; 0 leaves its list to the "…" menu
  HeaderBadgeSlots badges;
  std::size_t controls_shown = 0;  // the leading controls drawn; the rest go into the "…" menu
};

// The row holds, from the right, the layout buttons or the "…" menu, and from the left the kind
// picker, the badges and the other controls, laid out in that order until the first that does
// not fit: it and every later control go into the "…" menu, the picker narrowing first to the
// room left (down to its least width). The layout buttons show only where the row is at least
// kLayoutButtonsMinWidth wide and the whole picker and every control fit beside them (the badges
// take whatever room is left, their settings being in the view menu as well); otherwise they
// too are in the "…" menu.
HeaderRowPlan plan_header_row(const HeaderRowWidths& widths);

// The bearing at the top of a map as the view menu labels it: whole degrees in [0, 360) with
// three digits and a degree sign ("330°", "000°"); a value that is not finite reads "000°".
std::string format_bearing_label(double degrees);

}  // namespace present
