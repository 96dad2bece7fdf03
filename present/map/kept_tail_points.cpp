/*
 * Keeps the thinned points of a plain tail turned and scaled for the current view, so each frame
 * only adds the view's shift to them. place_thinned_tail reads slot.turned through the index
 * ranges kept_range_of finds in the thinning, so the slot should be kept for that same thinning
 * and view first.
 */
#include "present/map/kept_tail_points.h"

namespace present {
namespace {

ScreenPoint tail_screen_point(const MapTransform& t, MapPoint p) {
  const MapPoint s = t.apply(p);
  return {static_cast<float>(s.x), static_cast<float>(s.y)};
}

void place_kept_tail_range(const KeptTailPoints& points, const MapTransform& t, KeptRange range,
                           std::vector<ScreenPoint>& out) {
  for (std::size_t k = range.begin; k < range.end; ++k) {
    const MapPoint& q = points.turned[k];
    out.push_back({static_cast<float>(q.x + t.dx), static_cast<float>(q.y + t.dy)});
  }
}

}  // namespace

bool keep_tail_points(KeptTailPoints& slot, const KeptThinning& thinning, const MapView& view) {
  if (slot.thinning == thinning.build && slot.scale == view.scale && slot.bearing == view.bearing) return false;
  MapTransform linear = view.transform();
  // Only rotation and scale are stored in the slot; the shift is added at placement, so panning
  // alone leaves the slot valid.
  linear.dx = 0;
  linear.dy = 0;
  slot.thinning = thinning.build;
  slot.scale = view.scale;
  slot.bearing = view.bearing;
  slot.turned.resize(thinning.mercator.size());
  for (std::size_t k = 0; k < thinning.mercator.size(); ++k) {
    const MapPoint& m = thinning.mercator[k];
    slot.turned[k] = {linear.xx * m.x + linear.xy * m.y, linear.yx * m.x + linear.yy * m.y};
  }
  return true;
}

void place_thinned_tail(const KeptTailPoints& points, const MapView& view, const MapBoat& boat, const TrackWindow& w,
                        const KeptThinning& thinning, std::vector<ScreenPoint>& back, std::vector<ScreenPoint>& ahead) {
  back.clear();
  ahead.clear();
  const MapTransform t = view.transform();
  // The lead, current and trail points are not read from the slot; they are projected through the
  // full transform from latitude and longitude.
  auto fresh = [&](const TrackPoint& p) { return tail_screen_point(t, mercator_unit(p.lat, p.lon)); };
  const KeptRange before = kept_range_of(boat, w.before, thinning);
  const KeptRange after = kept_range_of(boat, w.after, thinning);
  back.reserve(before.end - before.begin + 2);
  ahead.reserve(after.end - after.begin + 2);
  if (w.lead) back.push_back(fresh(*w.lead));
  place_kept_tail_range(points, t, before, back);
  if (w.current) {
    // The current point ends the back line and starts the ahead line, so the two polylines meet.
    back.push_back(fresh(*w.current));
    ahead.push_back(back.back());
  }
  place_kept_tail_range(points, t, after, ahead);
  if (w.trail) ahead.push_back(fresh(*w.trail));
}

}  // namespace present
