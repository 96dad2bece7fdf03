#include "present/map/playhead_vertex.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "present/map/track_queries.h"
#include "present/map/wind_colouring.h"

namespace present {
namespace {

// Appends run `run` of `from` (its four vertices and its anchor) to `to`.
void append_playhead_run(RibbonMesh& to, const RibbonMesh& from, std::uint32_t run) {
  const auto first = from.vertices.begin() + 4 * static_cast<std::ptrdiff_t>(run);
  to.vertices.insert(to.vertices.end(), first, first + 4);
  to.anchors.push_back(from.anchors[run]);
}

float playhead_gap(ScreenPoint a, ScreenPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

std::optional<PlayheadSplice> playhead_splice(const KeptRibbon& kept, const TrackColouring& colouring,
                                              const BoatTrackColours& entry, const MapBoat& track, double t) {
  const ColouredPath path(entry, track);
  const std::vector<std::uint32_t>& thinned = kept.path_points;
  if (path.size() < 2 || thinned.size() < 2 || kept.mesh.point_runs.size() != thinned.size() ||
      thinned.back() + 1 != path.size()) {
    return std::nullopt;
  }
  if (!(t > path.time(0) && t < path.time(path.size() - 1))) return std::nullopt;
  const auto before = static_cast<std::uint32_t>(path.count_at_or_before(t) - 1);
  if (path.time(before) == t) return std::nullopt;
  // The thinned stretch that holds the path's stretch from `before` to the next position.
  const auto next = std::upper_bound(thinned.begin(), thinned.end(), before);
  if (next == thinned.begin() || next == thinned.end()) return std::nullopt;
  const auto to_point = static_cast<std::size_t>(next - thinned.begin());
  const std::optional<TrackPoint> position = track_position_at(track, t);
  if (!position) return std::nullopt;
  const TrackStyle style = colouring_style(colouring, entry.colour_scale, track_sample_at(entry, track, t));

  // The playhead's position in the kept mesh's plane, as the mesh's own points were placed.
  const BearingTurn turn(kept.bearing);
  const MapPoint origin = turn(kept.origin);
  const MapPoint turned = turn(mercator_unit(position->lat, position->lon));
  const ScreenPoint at{static_cast<float>((turned.x - origin.x) * kept.scale),
                       static_cast<float>((turned.y - origin.y) * kept.scale)};
  const std::uint32_t to_run = kept.mesh.point_runs[to_point];
  const std::uint32_t from_run = to_run - 1;  // the last run of the stretch's first point
  const ScreenPoint a = kept.mesh.anchors[from_run], b = kept.mesh.anchors[to_run];
  // A playhead a hair from either end adds nothing one could see and leaves a stretch with no
  // direction.
  constexpr float kCoincident = 1e-3f;
  if (playhead_gap(at, a) < kCoincident || playhead_gap(at, b) < kCoincident) return std::nullopt;

  // The vertex's runs are joined as the ribbon joins any point: only the directions of the two
  // stretches and the vertex's own width set them.
  const std::uint8_t r = colour_red(style.colour), g = colour_green(style.colour), bl = colour_blue(style.colour);
  const std::array<RibbonPoint, 3> three{RibbonPoint{a.x, a.y, style.width, r, g, bl},
                                         RibbonPoint{at.x, at.y, style.width, r, g, bl},
                                         RibbonPoint{b.x, b.y, style.width, r, g, bl}};
  const RibbonMesh vertex = build_track_ribbon(three, kept.feather);
  if (vertex.anchors.size() < 3) return std::nullopt;

  PlayheadSplice splice;
  splice.skip_first = ribbon_stretch_index(to_run);
  splice.skip_count = kRibbonStretchIndices;
  append_playhead_run(splice.mesh, kept.mesh, from_run);
  for (std::uint32_t run = 1; run + 1 < vertex.anchors.size(); ++run) append_playhead_run(splice.mesh, vertex, run);
  append_playhead_run(splice.mesh, kept.mesh, to_run);
  const auto runs = static_cast<std::uint32_t>(splice.mesh.anchors.size());
  for (std::uint32_t run = 1; run < runs; ++run) add_ribbon_stretch(splice.mesh.indices, 4 * (run - 1), 4 * run);
  splice.mesh.point_runs = {0, 1, runs - 1};
  return splice;
}

}  // namespace present
