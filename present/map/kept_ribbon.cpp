#include "present/map/kept_ribbon.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

namespace present {

RibbonPlacement ribbon_placement(const KeptRibbon& kept, const MapView& view) {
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
  for (std::uint32_t t = 0; t + 2 < idx.size(); t += 3) {
    const std::uint32_t lo = std::min({idx[t], idx[t + 1], idx[t + 2]});
    const std::uint32_t hi = std::max({idx[t], idx[t + 1], idx[t + 2]});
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
                 const MapView& view, float feather, RebuildBudget& budget) {
  if (slot && slot->colouring_build == colouring.build && slot->feather == feather) {
    const double drift = std::fabs(std::log2(view.scale / slot->scale));
    if (drift <= kRibbonScaleDrift) return false;
    if (drift <= kRibbonScaleLimit && !budget.take()) return false;
  }
  static std::atomic<std::uint64_t> built{0};
  KeptRibbon kept;
  kept.serial = ++built;
  kept.colouring_build = colouring.build;
  kept.scale = view.scale;
  kept.bearing = view.bearing;
  kept.origin = view.centre;
  kept.feather = feather;
  const BearingTurn turn(view.bearing);
  const MapPoint origin = turn(view.centre);
  // Each point is turned and scaled on the way, never stored: a long track's points would be
  // megabytes of fresh memory at every rebuild.
  const auto point_at = [&](std::size_t i) {
    const MapPoint q = turn(entry.path[i]);
    return ScreenPoint{static_cast<float>((q.x - origin.x) * view.scale), static_cast<float>((q.y - origin.y) * view.scale)};
  };
  const auto style_at = [&](std::size_t i) {
    const TrackStyle& s = entry.path_styles[i];
    return PointStyle{s.width, colour_red(s.colour), colour_green(s.colour), colour_blue(s.colour)};
  };
  const std::vector<std::uint32_t> keep = decimate_points(entry.path.size(), point_at, style_at, 1.0f);
  std::vector<RibbonPoint> ribbon;
  ribbon.reserve(keep.size());
  for (const std::uint32_t i : keep) {
    const ScreenPoint p = point_at(i);
    const PointStyle s = style_at(i);
    ribbon.push_back({p.x, p.y, s.width, s.r, s.g, s.b});
  }
  kept.thinned_points = ribbon.size();
  kept.path_points = keep;
  kept.mesh = build_track_ribbon(ribbon, feather);
  kept.pieces = split_ribbon(kept.mesh);
  slot = std::move(kept);
  return true;
}

}  // namespace present
