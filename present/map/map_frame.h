#pragma once
// The window-free steps of one map pane frame: the view (tracking the boats or free), what the
// pointer does to it, the region tracking fits, the boats' labels stacked so they never
// overlap, the marker of a boat, dashed tails and the status line.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "present/layout/pane_options.h"
#include "present/map/kept_thinning.h"
#include "present/map/map_data.h"
#include "present/map/map_view_state.h"
#include "present/map/projection.h"
#include "present/map/ribbon.h"
#include "present/map/track_queries.h"

namespace present {

inline constexpr double kTrackingMargin = 0.12;
inline constexpr double kBoatsOnlyRadiusM = 200.0;

// What tracking fits: the selected boats' tails (or a 200 m box around each, following boats
// only), the course of the race in force, else every finite point of every track.
struct TrackingRegion {
  std::span<const std::string> selection;
  double t = 0;
  double before = 0;
  double after = 0;
  MapFollow follow = MapFollow::BoatsAndCourse;
  const MapCourse* race = nullptr;
  LegSelection leg;
  // Kept thinnings of long tails by boat key: such tails add their kept points only.
  const std::map<std::string, std::optional<KeptThinning>>* thinnings = nullptr;
};
MercatorBounds tracking_bounds(const MapData& data, const TrackingRegion& region, double bearing);

// Gives each long tail that tracking would read point by point, for want of a kept thinning of
// this model (the pane's first frame, another document), a thinning at once, at a scale no
// coarser than the view this frame fits: tracking then reads the kept points only. That scale
// is the fit of a sparse sample of the region, which spans no more than the region itself.
void seed_tracking_thinnings(const MapData& data, const TrackingRegion& region, double bearing, MapRect body,
                             const MapViewState& state, std::uint64_t model_serial,
                             std::map<std::string, std::optional<KeptThinning>>& thinnings);

// The view of this frame from the pane's view state (none: the defaults), applying a pending
// zoom and a freeze request; `repaint` is set when the state changed. The zoom a tracking view
// uses is left in `zoom`.
struct FrameView {
  MapView view;
  bool free = false;   // the pane was in free view when the frame began
  double zoom = 1.0;   // the tracking zoom of this frame
};
FrameView map_frame_view(MapViewState& state, const MercatorBounds& tracking, MapRect body, double bearing,
                         bool& repaint);

// The pointer over the body during this frame.
struct MapPointer {
  bool double_clicked = false;
  float drag_x = 0;  // drag delta in points while dragged
  float drag_y = 0;
  bool dragged = false;
  bool hovered = false;
  float scroll_y = 0;      // vertical scroll in points
  float zoom_delta = 1.0f;  // pinch or zoom-modifier factor
  std::optional<ScreenPoint> hover;
};
// Applies the pointer: a double click asks for the pane's record to go (`remove`), a drag pans,
// a wheel zooms about the pointer in free view (or when dragged this frame), else changes the
// tracking zoom. A changed view is stored as the free view.
struct PointerOutcome {
  bool remove = false;
  bool repaint = false;
};
PointerOutcome apply_map_pointer(MapViewState& state, FrameView& frame, const MapPointer& pointer);

// One boat's name to place: its anchor (the boat on screen) and the laid-out text's size.
struct MapLabel {
  float anchor_x = 0;
  float anchor_y = 0;
  float width = 0;
  float height = 0;
  // Filled by stack_map_labels: the text's top-left corner.
  float left = 0;
  float top = 0;
};
// Puts each label 8 points right of its anchor with its bottom 6 above it, then walks them by
// top edge and pushes each below the previous one's bottom plus 2 points. Returns the drawing
// order (indices into `labels`).
std::vector<std::size_t> stack_map_labels(std::vector<MapLabel>& labels);

// The text a boat's label shows: its name, or for a name longer than 1,024 code points, more than
// any map has room for, the first 1,024 and "…", so that a name hundreds of MB long is neither
// measured nor drawn whole on every frame.
std::string map_label_text(std::string_view name);

// The marker of a boat with a heading: tip 9 points ahead, base 5 behind and 10 wide, pointing
// `direction` degrees clockwise from screen up.
std::array<ScreenPoint, 3> boat_marker_triangle(float x, float y, double direction);

// The dashes of a polyline, `dash` long with `gap` between, from phase 0.
std::vector<std::vector<ScreenPoint>> dash_polyline(std::span<const ScreenPoint> points, float dash, float gap);

// "Free view — double-click to track again", "Tracking at {z}× — double-click to fit", or none.
std::optional<std::string> map_status_text(bool free, double tracking_zoom);

// The zone circle's radius on screen of a mark at `lat` with a zone of `radius_m` metres.
double mark_zone_pixels(double lat, double radius_m, double scale);

}  // namespace present
