#pragma once
// What a pane header shows and where, decided without a window: the pane's kind name, whether
// the layout buttons fit, which badges get a place, and the bearing label of the view menu.

#include <cstdint>
#include <initializer_list>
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

// Whether controls of these widths fit side by side, `spacing` apart, in the `room` between
// where the next control would start and the row's edge. A media pane's files button and "⬇"
// go into the "…" menu when they do not.
bool controls_fit(float room, std::initializer_list<float> widths, float spacing);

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

// The bearing at the top of a map as the view menu labels it: whole degrees in [0, 360) with
// three digits and a degree sign ("330°", "000°"); a value that is not finite reads "000°".
std::string format_bearing_label(double degrees);

}  // namespace present
