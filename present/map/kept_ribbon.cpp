/*
 * Decides when a boat's coloured ribbon mesh must be rebuilt and how a kept mesh is placed under a
 * later view. keep_ribbon thins, styles and meshes the path in a plane turned by the view's
 * bearing and centred on its centre. split_ribbon cuts the mesh into pieces small enough for
 * 16-bit indices. ribbon_placement gives the rotation, growth and shift applied to every vertex
 * each frame.
 */
#include "present/map/kept_ribbon.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

#include "present/map/position_thinning.h"

namespace present {

RibbonPlacement ribbon_placement(const KeptRibbon& kept, const MapView& view) {
  // Radians turned since the mesh was made. With an unchanged view, delta is 0, c = 1, s = 0, grow
  // = 0 and origin equals centre, so each vertex lands at its stored offset plus the rect's
  // centre.
  const double delta = (view.bearing - kept.bearing) * std::numbers::pi / 180;
  const MapPoint centre = turn_by_bearing(view.centre, view.bearing);
  const MapPoint origin = turn_by_bearing(kept.origin, view.bearing);
  RibbonPlacement p;
  p.c = static_cast<float>(std::cos(delta));
  p.s = static_cast<float>(std::sin(delta));
  p.grow = static_cast<float>(view.scale / kept.scale - 1);
  p.dx = static_cast<float>(view.rect.x + view.rect.width / 2 + view.scale * (origin.x - centre.x));
  p.dy = static_cast<float>(view.rect.y + view.rect.height / 2 + view.scale * (origin.y - centre.y));
  return p;
}

std::vector<RibbonPiece> split_ribbon(const RibbonMesh& mesh, std::uint32_t max_vertices) {
  std::vector<RibbonPiece> pieces;
  const auto& idx = mesh.indices;
  RibbonPiece piece;
  std::uint32_t low = 0, high = 0;
  bool open = false;
  // Leftover indices past the last whole triangle are ignored.
  for (std::uint32_t t = 0; t + 2 < idx.size(); t += 3) {
    const std::uint32_t lo = std::min({idx[t], idx[t + 1], idx[t + 2]});
    const std::uint32_t hi = std::max({idx[t], idx[t + 1], idx[t + 2]});
    // A triangle starts a new piece when it reaches below the piece's lowest vertex or would
    // stretch its vertex span past max_vertices.
    if (open && (lo < low || hi + 1 - low > max_vertices)) {
      piece.first_vertex = low;
      piece.vertex_count = high + 1 - low;
      pieces.push_back(piece);
      open = false;
    }
    if (!open) {
      piece = RibbonPiece{};
      piece.first_index = t;
      low = lo;
      high = hi;
      open = true;
    }
    high = std::max(high, hi);
    piece.index_count = t + 3 - piece.first_index;
  }
  if (open) {
    piece.first_vertex = low;
    piece.vertex_count = high + 1 - low;
    pieces.push_back(piece);
  }
  return pieces;
}

bool keep_ribbon(std::optional<KeptRibbon>& slot, const TrackColouring& colouring, const BoatTrackColours& entry,
                 const MapBoat& track, const MapView& view, float feather, RebuildBudget& budget) {
  if (slot && slot->colouring_build == colouring.build && slot->feather == feather) {
    const double drift = std::fabs(std::log2(view.scale / slot->scale));
    // Example: a view at 1.2 times the mesh's scale drifts about 0.26 octaves, past
    // kRibbonScaleDrift, so the mesh is rebuilt only if the frame's budget grants it. At twice the
    // scale the drift is 1 octave, past the limit, so it is rebuilt at once.
    if (drift <= kRibbonScaleDrift) return false;
    if (drift <= kRibbonScaleLimit && !budget.take()) return false;
  }
  static std::atomic<std::uint64_t> built{0};
  KeptRibbon kept;
  // The counter is shared by every call in the process and atomic, so concurrent rebuilds still
  // draw distinct serials.
  kept.serial = ++built;
  kept.colouring_build = colouring.build;
  kept.scale = view.scale;
  kept.bearing = view.bearing;
  kept.origin = view.centre;
  kept.feather = feather;
  const BearingTurn turn(view.bearing);
  const MapPoint origin = turn(view.centre);
  // Thinned by position first: only the points kept are projected, sampled and styled. A day
  // of 10 Hz tracks is millions of points; thinned for a screen, a small part of that.
  const ColouredPath path(entry, track);
  PathStyles styles(colouring, entry, path);
  std::vector<std::uint32_t> keep;
  std::vector<RibbonPoint> ribbon;
  thin_by_position(
      path.size(), view.scale, [&](std::size_t i) -> const TrackPoint& { return path.point(i); },
      [&](std::size_t i) {
        const MapPoint q = turn(path.position(i));
        const TrackStyle s = styles.at(i);
        keep.push_back(static_cast<std::uint32_t>(i));
        ribbon.push_back({static_cast<float>((q.x - origin.x) * view.scale),
                          static_cast<float>((q.y - origin.y) * view.scale), s.width, colour_red(s.colour),
                          colour_green(s.colour), colour_blue(s.colour)});
      });
  kept.thinned_points = ribbon.size();
  kept.path_points = std::move(keep);
  kept.mesh = build_track_ribbon(ribbon, feather);
  kept.pieces = split_ribbon(kept.mesh);
  slot = std::move(kept);
  return true;
}

}  // namespace present
