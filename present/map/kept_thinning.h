#pragma once
// Long plain tails thinned by position and kept between frames: a point is kept when it lies at
// least about one point of the screen from the last kept one. The thinning is redone only when
// the scale leaves its step (steps of a quarter octave, rounded down, so kept points stay at
// least one point apart at the real scale), never for panning, turning or a moving playhead;
// while the scale is at most half an octave off, only as the frame's rebuild budget allows.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "present/map/map_data.h"
#include "present/map/projection.h"
#include "present/map/rebuild_budget.h"
#include "present/map/track_queries.h"

namespace present {

// Tails with more stored points than this are drawn from the kept thinning.
inline constexpr std::size_t kThinTailPoints = 4096;

struct KeptThinning {
  // Differs between any two thinnings made in this process (never 0): what is kept from a
  // thinning knows by it whether it is still this one.
  std::uint64_t build = 0;
  std::uint64_t model_serial = 0;
  int scale_step = 0;
  std::vector<std::uint32_t> kept;  // ascending indices into the track's points; first and last kept
  std::vector<MapPoint> mercator;   // the kept points' Mercator positions, parallel to `kept`
};

int thinning_scale_step(double scale);
inline constexpr int kThinningStepsDeferred = 2;

// True when (re)built.
bool keep_thinning(std::optional<KeptThinning>& slot, const MapBoat& boat, double scale, std::uint64_t model_serial,
                   RebuildBudget& budget);

// The part of a tail window up to t (lead, kept stored points before t, current) and after t
// (current, kept stored points after t, trail) from a kept thinning.
struct ThinnedTail {
  std::vector<const TrackPoint*> back;
  std::vector<const TrackPoint*> ahead;
};
ThinnedTail thinned_tail(const MapBoat& boat, const TrackWindow& window, const KeptThinning& thinning);

// The positions in `kept` (and `mercator`) of the kept points among `stored`, a run of the
// boat's own points.
struct KeptRange {
  std::size_t begin = 0, end = 0;
};
KeptRange kept_range_of(const MapBoat& boat, std::span<const TrackPoint> stored, const KeptThinning& thinning);

// Adds the points of thinned_tail to `bounds`, the kept ones from their kept Mercator positions.
void include_thinned_tail(MercatorBounds& bounds, const MapBoat& boat, const TrackWindow& window,
                          const KeptThinning& thinning);

}  // namespace present
