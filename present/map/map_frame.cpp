/*
 * Works out each frame's map view and applies pointer input to the state kept between frames. In
 * tracking mode the view is fitted to the bounds of the selected boats' tail windows and the
 * course, and then scaled by the stored tracking zoom. In free mode it uses a stored centre and
 * scale. Dragging, or zooming under the pointer, stores a free view, and a double click asks the
 * caller to drop the pane. Pending zoom is folded into the free or tracking state and then set
 * back to 1. Long tails add to the bounds through kept thinnings, which can be seeded beforehand
 * at the scale the fit will reach. Drawing helpers cover stacking labels, the boat marker, dashing
 * a polyline, status text, zone radii in pixels and label truncation.
 */
#include "present/map/map_frame.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/utf8.h"
#include "present/leg_and_zoom.h"
#include "present/map/race_phase.h"

namespace present {
namespace {

// These are tolerances for treating a zoom factor as 1, and the rate at which scroll distance
// turns into an exponential zoom factor.
constexpr double kZoomEpsilon = 1e-9;
constexpr double kPointerZoomEpsilon = 1e-6;
constexpr double kScrollZoomRate = 0.0025;

bool selected(std::span<const std::string> selection, const std::string& key) {
  return std::find(selection.begin(), selection.end(), key) != selection.end();
}

const KeptThinning* thinning_of(const TrackingRegion& region, const MapBoat& boat, const TrackWindow& w) {
  // A tail is drawn from a kept thinning only when its window holds more than kThinTailPoints
  // stored points and a built thinning exists under the boat's key.
  if (region.thinnings == nullptr || w.before.size() + w.after.size() <= kThinTailPoints) return nullptr;
  const auto found = region.thinnings->find(boat.key);
  return found != region.thinnings->end() && found->second ? &*found->second : nullptr;
}

void store_free(MapViewState& state, const MapView& view) {
  // Once `free_view` is set, map_frame_view uses it rather than fitting the region, until
  // something clears it.
  state.free_view = MapViewState::FreeView{view.centre.x, view.centre.y, view.scale};
}

// One stored point in `stride` of each part of a tail window, with each part's last and the
// window's own ends: a subset of the tail.
void include_sparse_tail(MercatorBounds& bounds, const TrackWindow& w, std::size_t stride) {
  for (const auto& p : {w.lead, w.current, w.trail}) {
    if (p) bounds.include(p->lat, p->lon);
  }
  for (const std::span<const TrackPoint> part : {w.before, w.after}) {
    // For example, with a part of 200 points and a stride of 64, the points at 0, 64, 128 and 192
    // are included, and then 199 through `back()`.
    for (std::size_t i = 0; i < part.size(); i += stride) bounds.include(part[i].lat, part[i].lon);
    if (!part.empty()) bounds.include(part.back().lat, part.back().lon);
  }
}

// The tracking region's bounds; long tails without a kept thinning add every `stride`-th point.
MercatorBounds region_bounds(const MapData& data, const TrackingRegion& region, double bearing, std::size_t stride) {
  MercatorBounds bounds(bearing);
  for (const MapBoat& boat : data.boats) {
    if (!selected(region.selection, boat.key)) continue;
    // Only in BoatsAndCourse mode are whole tail windows and the course bounded. In any other mode
    // each selected boat adds just a disk of kBoatsOnlyRadiusM around its position at t.
    if (region.follow == MapFollow::BoatsAndCourse) {
      const TrackWindow w = track_window_at(boat, region.t, region.before, region.after);
      const KeptThinning* thinning = thinning_of(region, boat, w);
      if (thinning) {
        include_thinned_tail(bounds, boat, w, *thinning);
      } else if (stride > 1 && w.before.size() + w.after.size() > kThinTailPoints) {
        include_sparse_tail(bounds, w, stride);
      } else {
        for (const TrackPoint* p : tail_points(w)) bounds.include(p->lat, p->lon);
      }
    } else if (const auto at = track_position_at(boat, region.t)) {
      bounds.include_radius(at->lat, at->lon, kBoatsOnlyRadiusM);
    }
  }
  if (region.follow == MapFollow::BoatsAndCourse && region.race) {
    const auto e = course_extent(*region.race, region.leg);
    bounds.include_box(e[0], e[1], e[2], e[3]);
  }
  // When nothing was included, for example because no boat is selected, the bounds fall back to
  // every point of every boat, selected or not.
  if (!bounds.any) {
    for (const MapBoat& boat : data.boats) {
      for (const TrackPoint& p : boat.points) bounds.include(p.lat, p.lon);
    }
  }
  return bounds;
}

// Sparse enough that sampling the region costs a few milliseconds for a day of 10 Hz tracks,
// dense enough that its fit lies within a thinning's scale step of the whole region's.
constexpr std::size_t kSeedStride = 64;

}  // namespace

MercatorBounds tracking_bounds(const MapData& data, const TrackingRegion& region, double bearing) {
  return region_bounds(data, region, bearing, 1);
}

void seed_tracking_thinnings(const MapData& data, const TrackingRegion& region, double bearing, MapRect body,
                             const MapViewState& state, std::uint64_t model_serial,
                             std::map<std::string, std::optional<KeptThinning>>& thinnings) {
  if (region.follow != MapFollow::BoatsAndCourse) return;
  std::vector<const MapBoat*> wanting;
  for (const MapBoat& boat : data.boats) {
    if (!selected(region.selection, boat.key)) continue;
    const TrackWindow w = track_window_at(boat, region.t, region.before, region.after);
    if (w.before.size() + w.after.size() <= kThinTailPoints) continue;
    const auto found = thinnings.find(boat.key);
    // A boat wants seeding when its slot is missing or empty, or when it was built for another
    // model serial.
    if (found == thinnings.end() || !found->second || found->second->model_serial != model_serial) {
      wanting.push_back(&boat);
    }
  }
  if (wanting.empty()) return;
  // Every long tail sampled, kept thinnings or not: one of another model is no subset of this one.
  TrackingRegion sparse = region;
  sparse.thinnings = nullptr;
  const MapView fitted = MapView::fit_bounds(region_bounds(data, sparse, bearing, kSeedStride), body, kTrackingMargin);
  // This is the same scale map_frame_view uses for tracking, a fit times the clamped zoom, so the
  // seeded thinnings match the first frame's scale step.
  const double scale = fitted.scale * clamp_media_zoom(state.tracking_zoom * state.pending_zoom);
  RebuildBudget none;
  none.deferrable = 0;
  // Every boat here has an empty slot or one from another model, so keep_thinning rebuilds it
  // without asking the budget. `thinnings[...]` creates the entry when it is missing.
  for (const MapBoat* boat : wanting) keep_thinning(thinnings[boat->key], *boat, scale, model_serial, none);
}

FrameView map_frame_view(MapViewState& state, const MercatorBounds& tracking, MapRect body, double bearing,
                         bool& repaint) {
  FrameView frame;
  const double b = normalise_bearing(bearing);
  if (state.free_view) {
    frame.free = true;
    frame.view = MapView::make(state.free_view->centre_x, state.free_view->centre_y, state.free_view->scale, b, body);
    // A pending zoom in free view is applied about the body's centre and stored back into
    // `free_view`.
    if (std::fabs(state.pending_zoom - 1) > kZoomEpsilon) {
      frame.view.zoom_about(body.x + body.width / 2, body.y + body.height / 2, state.pending_zoom);
      store_free(state, frame.view);
      state.pending_zoom = 1;
      repaint = true;
    }
  } else {
    // In tracking mode the pending zoom is folded into `tracking_zoom`, clamped, so a wheel step
    // and a stored zoom together stay in range.
    frame.zoom = clamp_media_zoom(state.tracking_zoom * state.pending_zoom);
    const MapView fitted = MapView::fit_bounds(tracking, body, kTrackingMargin);
    frame.view = MapView::make(fitted.centre.x, fitted.centre.y, fitted.scale * frame.zoom, b, body);
    if (std::fabs(state.pending_zoom - 1) > kZoomEpsilon) {
      state.tracking_zoom = frame.zoom;
      state.pending_zoom = 1;
      repaint = true;
    }
  }
  // Freezing stores the view that has just been worked out, so the next frame opens in free view
  // at exactly this framing.
  if (state.freeze_requested) {
    store_free(state, frame.view);
    state.freeze_requested = false;
    repaint = true;
  }
  return frame;
}

PointerOutcome apply_map_pointer(MapViewState& state, FrameView& frame, const MapPointer& pointer) {
  PointerOutcome out;
  // A double click wins over anything else in the same input. It only sets the flags, and the
  // caller removes the pane.
  if (pointer.double_clicked) {
    out.remove = true;
    out.repaint = true;
    return out;
  }
  MapView& view = frame.view;
  bool changed = false;
  if (pointer.dragged && (pointer.drag_x != 0 || pointer.drag_y != 0)) {
    // The centre is turned into screen-aligned axes before the drag is subtracted, so a drag moves
    // the map along the screen even on a rotated map. For example, a 50 px drag at scale 1000
    // moves the centre by 0.05 units.
    const MapPoint turned = turn_by_bearing(view.centre, view.bearing);
    const MapPoint moved{turned.x - pointer.drag_x / view.scale, turned.y - pointer.drag_y / view.scale};
    view.centre = unturn_by_bearing(moved, view.bearing);
    changed = true;
  }
  if (pointer.hovered) {
    // For example, a scroll_y of 100 gives exp(0.25) ≈ 1.284, multiplied by any pinch factor in
    // zoom_delta.
    const double f = pointer.zoom_delta * std::exp(kScrollZoomRate * pointer.scroll_y);
    if (std::fabs(f - 1) > kPointerZoomEpsilon) {
      // Zooming about the pointer happens only in free view or after a drag in this same input,
      // and it leaves the view free. Otherwise the tracking zoom changes, and the view stays
      // fitted and centred.
      if (pointer.hover && (frame.free || changed)) {
        view.zoom_about(pointer.hover->x, pointer.hover->y, f);
        changed = true;
      } else {
        state.tracking_zoom = clamp_media_zoom(state.tracking_zoom * f);
        out.repaint = true;
      }
    }
  }
  if (changed) {
    store_free(state, view);
    out.repaint = true;
  }
  return out;
}

std::vector<std::size_t> stack_map_labels(std::vector<MapLabel>& labels) {
  for (MapLabel& l : labels) {
    // Each label starts 8 px to the right of its anchor, with its bottom edge 6 px above it.
    l.left = l.anchor_x + 8;
    l.top = l.anchor_y - 6 - l.height;
  }
  std::vector<std::size_t> order(labels.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    // A total order on floats: NaN tops go last.
    const float ta = labels[a].top, tb = labels[b].top;
    if (std::isnan(ta) || std::isnan(tb)) return !std::isnan(ta) && std::isnan(tb);
    return ta < tb;
  });
  std::optional<float> previous_bottom;
  for (const std::size_t i : order) {
    MapLabel& l = labels[i];
    // Labels are walked from top to bottom, and each is pushed below the one before with a 2 px
    // gap. For example, two 14 px labels at tops 10 and 12 end up at 10 and 26.
    if (previous_bottom) l.top = std::max(l.top, *previous_bottom + 2);
    previous_bottom = l.top + l.height;
  }
  return order;
}

std::array<ScreenPoint, 3> boat_marker_triangle(float x, float y, double direction) {
  // The direction is in degrees clockwise from screen up, with y pointing down. At 0° the tip is
  // at (x, y−9) and the base corners are at (x±5, y+5).
  const double a = direction * std::numbers::pi / 180;
  const float fx = static_cast<float>(std::sin(a)), fy = static_cast<float>(-std::cos(a));
  const float rx = -fy, ry = fx;
  return {ScreenPoint{x + 9 * fx, y + 9 * fy}, ScreenPoint{x - 5 * fx + 5 * rx, y - 5 * fy + 5 * ry},
          ScreenPoint{x - 5 * fx - 5 * rx, y - 5 * fy - 5 * ry}};
}

std::vector<std::vector<ScreenPoint>> dash_polyline(std::span<const ScreenPoint> points, float dash, float gap) {
  std::vector<std::vector<ScreenPoint>> dashes;
  // If there are fewer than two points, a dash that is not positive, or a gap that is negative, no
  // dashes are returned. NaN fails these tests as well.
  if (points.size() < 2 || !(dash > 0) || !(gap >= 0)) return dashes;
  bool drawing = true;
  float left = dash;  // of the current dash or gap
  std::vector<ScreenPoint> current{points[0]};
  for (std::size_t i = 1; i < points.size(); ++i) {
    ScreenPoint from = points[i - 1];
    const ScreenPoint to = points[i];
    float length = std::hypot(to.x - from.x, to.y - from.y);
    // Zero-length segments never enter the loop. For example, a 10 px segment with dash 4 and gap
    // 2 is cut at 4, 6 and 10, which gives the dashes 0–4 and 6–10.
    while (length > 0 && length >= left) {
      const float k = left / length;
      const ScreenPoint cut{from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k};
      if (drawing) {
        current.push_back(cut);
        dashes.push_back(std::move(current));
        current.clear();
      } else {
        current = {cut};
      }
      length -= left;
      from = cut;
      drawing = !drawing;
      left = drawing ? dash : gap;
    }
    left -= length;
    if (drawing) current.push_back(to);
  }
  // A last dash left unfinished is kept if it has at least two points.
  if (drawing && current.size() >= 2) dashes.push_back(std::move(current));
  return dashes;
}

std::optional<std::string> map_status_text(bool free, double tracking_zoom) {
  if (free) return "Free view — double-click to track again";
  if (std::fabs(tracking_zoom - 1) > 1e-6) return "Tracking at " + format_trimmed_number(tracking_zoom) + "× — double-click to fit";
  return std::nullopt;
}

double mark_zone_pixels(double lat, double radius_m, double scale) {
  // 40075016.686 m is the equator's length. Dividing the radius by that length times cos(lat)
  // gives the radius as a fraction of the unit Mercator world, and multiplying by scale gives
  // pixels. For example, 70 m at 60° with scale 1e6 comes to about 3.49 px.
  return radius_m / (std::cos(lat * std::numbers::pi / 180) * 40075016.686) * scale;
}

std::string map_label_text(std::string_view name) {
  constexpr std::size_t kMostShownCodePoints = 1024;
  const std::string_view head = base::utf8_head(name, kMostShownCodePoints);
  // A name that is cut at 1024 code points gets an ellipsis. A shorter name is returned unchanged.
  if (head.size() == name.size()) return std::string(name);
  return std::string(head) + "\u2026";
}

}  // namespace present
