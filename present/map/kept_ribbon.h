#pragma once
// A coloured track's ribbon kept between frames. Thinning and the ribbon's mesh depend only on
// the colouring and the view's scale: panning and turning the map move every point rigidly, so
// a kept mesh is drawn again with a rotation and a shift instead of being built anew.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "present/map/kept_tail_points.h"
#include "present/map/kept_thinning.h"
#include "present/map/projection.h"
#include "present/map/rebuild_budget.h"
#include "present/map/ribbon.h"
#include "present/map/track_colouring.h"

namespace present {

// A run of the mesh small enough for 16-bit vertex indices.
struct RibbonPiece {
  std::uint32_t first_vertex = 0;
  std::uint32_t vertex_count = 0;
  std::uint32_t first_index = 0;
  std::uint32_t index_count = 0;
};

inline constexpr std::uint32_t kMaxPieceVertices = 65532;

struct KeptRibbon {
  // Differs between any two meshes built in this process: a copy of the mesh kept elsewhere
  // (on the GPU) knows by it whether it is still this one.
  std::uint64_t serial = 0;
  std::uint64_t colouring_build = 0;
  double scale = 0;
  double bearing = 0;  // the view's bearing when the mesh was made
  MapPoint origin;     // the view's centre then (Mercator, not turned)
  float feather = 0;
  // In the plane turned by `bearing`, less the turned origin, scaled by `scale` (points): 32-bit
  // floats stay precise near the origin at any scale.
  RibbonMesh mesh;
  std::vector<RibbonPiece> pieces;
  std::size_t thinned_points = 0;
  // The path position each thinned point stands for, ascending.
  std::vector<std::uint32_t> path_points;
};

// Where a kept mesh lands under a view: its anchors move with the view's scale, the rest of each
// vertex (the ribbon's width) does not, so widths stay exact at any scale; then the turn since
// the mesh was made and the shift. For vertex v at anchor a, with g = the ratio of the view's
// scale to the mesh's less one: p = v + g·a, screen = (c·p.x + s·p.y + dx, c·p.y − s·p.x + dy).
struct RibbonPlacement {
  float c = 1, s = 0, grow = 0, dx = 0, dy = 0;
  ScreenPoint apply(float x, float y, ScreenPoint anchor) const {
    const float px = x + grow * anchor.x, py = y + grow * anchor.y;
    return {c * px + s * py + dx, c * py - s * px + dy};
  }
};
RibbonPlacement ribbon_placement(const KeptRibbon& kept, const MapView& view);

// The pieces of a ribbon mesh: consecutive triangles whose vertices fit one piece.
std::vector<RibbonPiece> split_ribbon(const RibbonMesh& mesh, std::uint32_t max_vertices = kMaxPieceVertices);

// Only the thinning (one point at the mesh's scale) ties a kept mesh to its scale. It serves
// views whose scale lies within this many octaves of its own; beyond, it is rebuilt when the
// frame's budget allows; beyond the limit, at once.
inline constexpr double kRibbonScaleDrift = 0.125;
inline constexpr double kRibbonScaleLimit = 0.5;

// The kept ribbon of a boat's coloured path (over `track`, the boat's own) for this view,
// rebuilt when there is none, when the colouring or the feather changed, or when the scale
// drifted as above. A rebuild thins the path by position at one point (`thin_by_position`),
// styles the points it keeps, each as the colouring styles that point, then meshes them. True
// when rebuilt.
bool keep_ribbon(std::optional<KeptRibbon>& slot, const TrackColouring& colouring, const BoatTrackColours& entry,
                 const MapBoat& track, const MapView& view, float feather, RebuildBudget& budget);

}  // namespace present

namespace present {

// What a map pane keeps between frames beside its view: its track colouring, each coloured
// boat's kept ribbon, each long plain tail's thinning and its points placed by the view, by boat
// key; and the screen polylines a frame lends to each plain tail in turn.
struct MapPaneCache {
  std::optional<TrackColouring> colouring;
  std::map<std::string, std::optional<KeptRibbon>> ribbons;
  std::map<std::string, std::optional<KeptThinning>> thinnings;
  std::map<std::string, KeptTailPoints> tail_points;
  std::vector<ScreenPoint> tail_back, tail_ahead;
};

}  // namespace present
