#pragma once
// The coloured track's vertex at the playhead. A kept ribbon is made without the playhead, so
// that it serves every frame until the view's scale or the colouring changes; each frame then
// replaces the one stretch of it that the playhead lies on by two stretches meeting at the
// boat's interpolated position, coloured and sized by the wind and metric interpolated there.
// The work is the same whatever the track's length: a search for the stretch and a few vertices.

#include <cstdint>
#include <optional>

#include "present/map/kept_ribbon.h"
#include "present/map/map_data.h"
#include "present/map/ribbon.h"
#include "present/map/track_colouring.h"

namespace present {

struct PlayheadSplice {
  // The kept mesh's indices [skip_first, skip_first + skip_count) are not drawn ...
  std::uint32_t skip_first = 0;
  std::uint32_t skip_count = 0;
  // ... and this is drawn instead, in the kept mesh's plane: placed as the kept mesh is. Its
  // first and last runs of four vertices are the kept mesh's own at the stretch's ends.
  RibbonMesh mesh;
};

// Nothing when the playhead is not strictly inside the path's time range, when a path point
// lies exactly at it (that point is the vertex), or when the track has no position there.
std::optional<PlayheadSplice> playhead_splice(const KeptRibbon& kept, const TrackColouring& colouring,
                                              const BoatTrackColours& entry, const MapBoat& track, double t);

}  // namespace present
