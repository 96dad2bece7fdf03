#pragma once
// A long plain tail's kept points placed by the view and kept between frames. The view's turn
// and scale (the linear part of its transform) are applied to the thinning's kept Mercator
// positions once per thinning, scale and bearing; each frame then only adds the view's shift.
// Panning, and a playhead moving along the tail, cost one addition per point, and no kept point
// passes through the Mercator maths again. The sums are the ones `MapView::project` makes, in
// the same order, so a placed tail is the freshly projected one.

#include <cstdint>
#include <vector>

#include "present/map/kept_thinning.h"
#include "present/map/map_data.h"
#include "present/map/projection.h"
#include "present/map/ribbon.h"
#include "present/map/track_queries.h"

namespace present {

struct KeptTailPoints {
  std::uint64_t thinning = 0;  // the `KeptThinning::build` they were made from; 0: none
  double scale = 0;
  double bearing = 0;
  std::vector<MapPoint> turned;  // per kept point: the view's transform without its shift
};

// Brings `slot` to this thinning and to the view's scale and bearing. True when (re)made.
bool keep_tail_points(KeptTailPoints& slot, const KeptThinning& thinning, const MapView& view);

// The screen polylines of a tail window drawn from its thinning: `back` is the lead, the kept
// stored points before t and the current point; `ahead` the current point, the kept stored
// points after t and the trail (as `thinned_tail`). `points` must be kept for this thinning
// and view. The vectors are cleared first, so a caller can lend the same ones every frame.
void place_thinned_tail(const KeptTailPoints& points, const MapView& view, const MapBoat& boat, const TrackWindow& w,
                        const KeptThinning& thinning, std::vector<ScreenPoint>& back, std::vector<ScreenPoint>& ahead);

}  // namespace present
