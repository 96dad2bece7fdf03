#pragma once
// The per-frame values a pane header and its view menu are drawn from. The pane area works
// them out for each pane before its header; the bodies read the same values.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "present/layout/layout.h"
#include "present/sampling/value_sampling.h"

namespace present {

// A pane's time window: the map's track tail, the chart's window, or none for other panes.
struct PaneTimeWindow {
  std::optional<TimeWindowKind> which;
  double before = 0;
  double after = 0;
};

// What a new pane's windows hold when the layout gives none.
inline constexpr TimeWindow kDefaultMapTail{60.0, 15.0};
inline constexpr TimeWindow kDefaultChartWindow{30.0, 30.0};

// A map pane's bearing this frame and what each bearing would be.
struct BearingChoices {
  std::optional<double> course_up;
  std::optional<double> start_line_up;
  std::optional<double> average_twd;
  std::optional<double> twd_at_gun;
  double bearing_in_force = 0;  // 0 (north up) when the chosen bearing has no value
  bool available = false;
  bool has_twd = false;
  MapBearing chosen = MapBearing::AvgTwdUp;
};

// How a map pane may colour its track. The reasons are kept by `MapMode` (the menu lists the
// modes in another order): a reason says why that mode cannot colour the primary boat.
struct MapColouringChoices {
  std::array<std::optional<std::string>, 4> reasons;
  MapMode mode = MapMode::Tails;
  MapRange range = MapRange::Leg;
  MapColorMode colour = MapColorMode::PortStbd;
  PerformanceMetric metric = PerformanceMetric::VmgPercOfTarget;
  std::array<bool, 7> metric_available{};
  // The channel the performance colouring really reads on this document.
  std::optional<std::string> performance_channel;
  // "Pre-start" or "Leg" while the track is coloured over a phase of the race.
  std::optional<std::string> span_label;

  const std::optional<std::string>& reason(MapMode m) const { return reasons[static_cast<std::size_t>(m)]; }
};

// The chart line options of a chart pane.
struct ChartLineState {
  ValueSampling sampling;
  bool raw = false;
};

// The map's tracking: boats and course, boats only, or a free view.
enum class MapTracking : std::uint8_t { BoatsAndCourse = 0, Boats = 1, Free = 2 };

}  // namespace present
