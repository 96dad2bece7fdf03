#include "tavio/app/panes/map/map_drawing.h"

#include <imgui_internal.h>

#include <algorithm>
#include <vector>

namespace tavio {

void add_kept_ribbon(ImDrawList& list, const present::KeptRibbon& kept, const present::RibbonPlacement& placement) {
  const auto& vertices = kept.mesh.vertices;
  const auto& indices = kept.mesh.indices;
  const auto& anchors = kept.mesh.anchors;
  const ImVec2 uv = list._Data->TexUvWhitePixel;
  for (const present::RibbonPiece& piece : kept.pieces) {
    list.PrimReserve(static_cast<int>(piece.index_count), static_cast<int>(piece.vertex_count));
    const ImDrawIdx base = static_cast<ImDrawIdx>(list._VtxCurrentIdx);
    for (std::uint32_t v = piece.first_vertex; v < piece.first_vertex + piece.vertex_count; ++v) {
      const present::RibbonVertex& rv = vertices[v];
      const present::ScreenPoint p = placement.apply(rv.x, rv.y, anchors[v / 4]);
      // Vertices come four per point: outer, inner, inner, outer.
      const std::uint32_t lane = v % 4;
      const present::RibbonVertex& coloured = lane == 0 ? vertices[v + 1] : lane == 3 ? vertices[v - 1] : rv;
      list._VtxWritePtr->pos = ImVec2(p.x, p.y);
      list._VtxWritePtr->uv = uv;
      list._VtxWritePtr->col = IM_COL32(coloured.r, coloured.g, coloured.b, rv.a);
      ++list._VtxWritePtr;
    }
    for (std::uint32_t i = piece.first_index; i < piece.first_index + piece.index_count; ++i) {
      *list._IdxWritePtr++ = static_cast<ImDrawIdx>(base + (indices[i] - piece.first_vertex));
    }
    list._VtxCurrentIdx += piece.vertex_count;
  }
}

void add_polyline(ImDrawList& list, std::span<const present::ScreenPoint> points, ImU32 colour, float width) {
  if (points.size() < 2) return;
  // The toolkit adds up to four vertices per point in one reservation: long lines go in runs
  // that share their end points, so each run fits 16-bit indices.
  constexpr std::size_t kRun = 8192;
  std::vector<ImVec2> path;
  path.reserve(std::min(points.size(), kRun));
  for (std::size_t first = 0; first + 1 < points.size(); first += kRun - 1) {
    const std::size_t end = std::min(points.size(), first + kRun);
    path.clear();
    for (std::size_t i = first; i < end; ++i) path.emplace_back(points[i].x, points[i].y);
    list.AddPolyline(path.data(), static_cast<int>(path.size()), colour, ImDrawFlags_None, width);
  }
}

void ImGuiLegendPainter::fill_convex(std::span<const present::ScreenPoint> points, present::PaintColour colour) {
  std::vector<ImVec2> path;
  for (const present::ScreenPoint& p : points) path.emplace_back(p.x, p.y);
  list_.AddConvexPolyFilled(path.data(), static_cast<int>(path.size()), straight_alpha(colour));
}

}  // namespace tavio
