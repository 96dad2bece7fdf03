/*
 * Builds the strings and menu rows that map and chart headers show for the time window, the map
 * bearing and the track range. It works from plain inputs: the window's two sides, a
 * BearingChoices record and the current MapRange. Throughout, side 0 means the before side and any
 * other value means the after side.
 */
#include "present/map/header_badge_rows.h"

#include <cmath>

#include "present/panes/pane_header_layout.h"

namespace present {

std::string time_window_badge_text(int side, double before, double after) {
  // Example: before 30 gives "«30s"; after 120 gives "2m»".
  return side == 0 ? "«" + format_window_length(before) : format_window_length(after) + "»";
}

std::string time_window_badge_hover(int side, TimeWindowKind kind) {
  return std::string("How far ") + (side == 0 ? "behind" : "ahead of") + " the playhead this " +
         (kind == TimeWindowKind::ChartWindow ? "chart" : "track") + " reaches — click to change";
}

std::string map_bearing_name(MapBearing bearing) {
  switch (bearing) {
    case MapBearing::CourseUp: return "Course up";
    case MapBearing::StartLineUp: return "Start line up";
    case MapBearing::AvgTwdUp: return "Average TWD up";
    case MapBearing::TwdAtGunUp: return "TWD at gun up";
    case MapBearing::NorthUp: return "North up";
  }
  return {};
}

std::string map_bearing_badge_hover(const BearingChoices& c) {
  const std::string name = map_bearing_name(c.chosen);
  if (c.available) {
    // When the chosen bearing is not available the map falls back to north up, so the hover says
    // that instead of giving a bearing.
    return name + " — " + format_bearing_label(c.bearing_in_force) + " is up\nClick to change which way the map points";
  }
  return name + " — not available here, so the map is north up\nClick to change which way the map points";
}

std::string track_range_badge_hover(const std::string& label) {
  // Only the exact label "Pre-start" selects the pre-start hint; every other label gets the leg
  // hint.
  const char* hint = label == "Pre-start" ? "Tactical tracks span the pre-start window."
                                          : "Tactical tracks span the current leg.";
  return std::string(hint) + " The track length applies in plain-tails mode.\nClick to change which range this pane colours.";
}

std::string time_window_editor_title(int side) { return side == 0 ? "Before playback time" : "After playback time"; }

TimeWindow window_with_side(double before, double after, int side, double value) {
  return side == 0 ? TimeWindow{value, after} : TimeWindow{before, value};
}

std::vector<ChoiceRow> time_window_preset_rows(double before, double after, int side) {
  const double current = side == 0 ? before : after;
  std::vector<ChoiceRow> rows;
  for (const double preset : kWindowPresets) {
    ChoiceRow row;
    row.label = format_window_length(preset);
    // Compared with a tolerance, so a side stored as 30.0000000001 still checks the 30 preset.
    row.checked = std::fabs(preset - current) < 1e-9;
    // A preset is enabled only if the window it makes is already sanitized. Example: with after at
    // 0, a before preset of 0 would leave both sides at 0, which sanitizing turns into one second
    // before. That row is therefore disabled, with the both-sides-zero hover.
    row.enabled =
        time_window_accepts_side(before, after, side == 0 ? WindowSide::Before : WindowSide::After, preset);
    row.disabled_hover = kBothSidesZero;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<ChoiceRow> map_bearing_rows(const BearingChoices& c) {
  std::vector<ChoiceRow> rows;
  auto degrees_or_dash = [](const std::optional<double>& v) { return v ? format_bearing_label(*v) : std::string("—"); };
  for (const MapBearing b : kBearingOrder) {
    ChoiceRow row;
    row.label = map_bearing_name(b);
    row.checked = c.chosen == b;
    switch (b) {
      case MapBearing::CourseUp:
        row.enabled = c.course_up.has_value();
        if (row.enabled) row.right_text = format_bearing_label(*c.course_up);
        row.disabled_hover = "This document's course has no start line and weather mark";
        break;
      case MapBearing::StartLineUp:
        row.enabled = c.start_line_up.has_value();
        if (row.enabled) row.right_text = format_bearing_label(*c.start_line_up);
        row.disabled_hover = "This document's course has no two-ended start line";
        break;
      case MapBearing::AvgTwdUp:
      case MapBearing::TwdAtGunUp:
        row.enabled = c.has_twd;
        // Both TWD rows depend on the TWD channel alone. A missing average or gun-time value still
        // leaves the row enabled, showing a dash.
        if (row.enabled) row.right_text = degrees_or_dash(b == MapBearing::AvgTwdUp ? c.average_twd : c.twd_at_gun);
        row.disabled_hover = "This document has no TWD channel";
        break;
      case MapBearing::NorthUp:
        // North up is never disabled and always reads 0 degrees as format_bearing_label writes it.
        row.right_text = format_bearing_label(0);
        break;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<ChoiceRow> track_range_rows(MapRange current, double before, double after) {
  ChoiceRow leg;
  leg.label = "Whole leg";
  leg.checked = current == MapRange::Leg;
  leg.hover =
      "Colour the whole leg at the playhead. The mean wind it is measured against only means something over a range "
      "that long.";
  ChoiceRow tail;
  tail.label = "Tail (" + format_window_length(before) + " / " + format_window_length(after) + ")";
  tail.checked = current == MapRange::Tail;
  tail.hover =
      "Colour the pane's own track length instead. The mean wind then moves with the boat, so most of the track reads "
      "neutral.";
  // The rows come in kRangeOrder's order. Example: before 30 and after 0 give the tail label "Tail
  // (30s / 0)".
  return {leg, tail};
}

}  // namespace present
