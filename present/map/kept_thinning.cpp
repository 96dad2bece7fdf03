/*
 * Picks, per long tail, the kept points of a position thinning and keeps them between frames,
 * redoing the thinning only when the model changes or the scale moves to another quarter-octave
 * step. A thinning holds ascending indices into the boat's points and their Mercator positions
 * side by side, and a sorted search over those indices finds the kept points that fall in a
 * window's before or after run. Tails and bounds are then built from those kept points alone, with
 * the window's lead, current and trail points added around them.
 */
#include "present/map/kept_thinning.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "present/map/position_thinning.h"
#include "present/map/projection.h"

namespace present {
namespace {

// Both searches rely on `kept` being ascending. For example, with kept {0, 5, 9, 14}, first 5 and
// count 5, lo lands on position 1 and hi on position 3 (the first index ≥ 10), so the result is
// [1, 3), the points 5 and 9.
KeptRange kept_range(const KeptThinning& t, std::size_t first, std::size_t count) {
  const auto lo = std::lower_bound(t.kept.begin(), t.kept.end(), first);
  const auto hi = std::lower_bound(lo, t.kept.end(), first + count);
  return {static_cast<std::size_t>(lo - t.kept.begin()), static_cast<std::size_t>(hi - t.kept.begin())};
}

void append_kept(std::vector<const TrackPoint*>& out, const MapBoat& boat, std::span<const TrackPoint> stored,
                 const KeptThinning& thinning) {
  // `stored` has to be a run inside `boat.points`, because its offset comes from pointer
  // subtraction.
  const KeptRange r = kept_range_of(boat, stored, thinning);
  for (std::size_t k = r.begin; k < r.end; ++k) out.push_back(&boat.points[thinning.kept[k]]);
}

void include_kept(MercatorBounds& bounds, const MapBoat& boat, std::span<const TrackPoint> stored,
                  const KeptThinning& thinning) {
  const KeptRange r = kept_range_of(boat, stored, thinning);
  // This uses the Mercator positions stored with the thinning, so no kept point goes through the
  // projection again.
  for (std::size_t k = r.begin; k < r.end; ++k) bounds.include_unit(thinning.mercator[k]);
}

}  // namespace

KeptRange kept_range_of(const MapBoat& boat, std::span<const TrackPoint> stored, const KeptThinning& thinning) {
  if (stored.empty()) return {};
  // The pointer difference turns a span of the boat's own points into its first index. An empty
  // span gives {0, 0} without reading `data()`.
  return kept_range(thinning, static_cast<std::size_t>(stored.data() - boat.points.data()), stored.size());
}

// Scales below 1 all give step 0. For example, scale 3 gives log2 ≈ 1.585, times 4 is 6.34, which
// rounds down to step 6, and exp2(6/4) ≈ 2.83 is no more than the real scale.
int thinning_scale_step(double scale) { return static_cast<int>(std::floor(std::log2(std::max(scale, 1.0)) * 4)); }

bool keep_thinning(std::optional<KeptThinning>& slot, const MapBoat& boat, double scale, std::uint64_t model_serial,
                   RebuildBudget& budget) {
  const int step = thinning_scale_step(scale);
  // When the slot is empty or belongs to another model, it is always rebuilt. A step change of
  // more than kThinningStepsDeferred is also always rebuilt, while a change of one or two steps
  // waits until the budget lets one through.
  if (slot && slot->model_serial == model_serial) {
    if (slot->scale_step == step) return false;
    if (std::abs(slot->scale_step - step) <= kThinningStepsDeferred && !budget.take()) return false;
  }
  // The counter is shared by every slot and pre-incremented, so the first build is 1 and 0 can
  // stay the mark for "none".
  static std::atomic<std::uint64_t> made{0};
  KeptThinning t;
  t.build = ++made;
  t.model_serial = model_serial;
  t.scale_step = step;
  // Both vectors are filled in the same callback, which is how `kept` and `mercator` stay
  // parallel.
  thin_by_position(
      boat.points.size(), std::exp2(step / 4.0), [&](std::size_t i) -> const TrackPoint& { return boat.points[i]; },
      [&](std::size_t i) {
        t.kept.push_back(static_cast<std::uint32_t>(i));
        t.mercator.push_back(mercator_unit(boat.points[i].lat, boat.points[i].lon));
      });
  slot = std::move(t);
  return true;
}

ThinnedTail thinned_tail(const MapBoat& boat, const TrackWindow& w, const KeptThinning& thinning) {
  ThinnedTail out;
  if (w.lead) out.back.push_back(&*w.lead);
  append_kept(out.back, boat, w.before, thinning);
  if (w.current) {
    out.back.push_back(&*w.current);
    // The current point closes `back` and opens `ahead`, so the two polylines meet.
    out.ahead.push_back(&*w.current);
  }
  append_kept(out.ahead, boat, w.after, thinning);
  if (w.trail) out.ahead.push_back(&*w.trail);
  return out;
}

void include_thinned_tail(MercatorBounds& bounds, const MapBoat& boat, const TrackWindow& w,
                          const KeptThinning& thinning) {
  for (const auto& p : {w.lead, w.current, w.trail}) {
    if (p) bounds.include(p->lat, p->lon);
  }
  include_kept(bounds, boat, w.before, thinning);
  include_kept(bounds, boat, w.after, thinning);
}

}  // namespace present
