#pragma once
// What the map and chart header badges and their menus show: badge texts, hover texts and the
// rows of the time-window, map-bearing and track-range choices. The GUI draws these rows.

#include <array>
#include <string>
#include <vector>

#include "present/layout/layout.h"
#include "present/layout/pane_options.h"
#include "present/layout/view_values.h"
#include "present/panes/header_inputs.h"

namespace present {

// Side 0 "«" and the before length, side 1 the after length and "»".
std::string time_window_badge_text(int side, double before, double after);
std::string time_window_badge_hover(int side, TimeWindowKind kind);

std::string map_bearing_name(MapBearing bearing);
std::string map_bearing_badge_hover(const BearingChoices& choices);

std::string track_range_badge_hover(const std::string& label);

struct ChoiceRow {
  std::string label;
  std::string right_text;
  std::string hover;  // shown while enabled
  std::string disabled_hover;
  bool checked = false;
  bool enabled = true;
};

inline constexpr std::array<double, 9> kWindowPresets{0, 5, 10, 15, 30, 60, 120, 300, 600};
inline constexpr const char* kBothSidesZero = "Both sides cannot be zero — there would be nothing to draw";

// "Before playback time" or "After playback time".
std::string time_window_editor_title(int side);
// One row per preset for one side of the window.
std::vector<ChoiceRow> time_window_preset_rows(double before, double after, int side);
// The window with that side set to `value` and the other unchanged.
TimeWindow window_with_side(double before, double after, int side, double value);

// One row per bearing, in menu order.
std::vector<ChoiceRow> map_bearing_rows(const BearingChoices& choices);
// Whole leg, then the tail of the pane's track length.
std::vector<ChoiceRow> track_range_rows(MapRange current, double before, double after);
inline constexpr std::array<MapRange, 2> kRangeOrder{MapRange::Leg, MapRange::Tail};
inline constexpr std::array<MapBearing, 5> kBearingOrder{MapBearing::CourseUp, MapBearing::StartLineUp,
                                                         MapBearing::AvgTwdUp, MapBearing::TwdAtGunUp,
                                                         MapBearing::NorthUp};

}  // namespace present
