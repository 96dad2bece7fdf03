/*
 * Turns precomputed map geometry into toolkit draw-list primitives. Kept ribbons and playhead
 * splices are written vertex by vertex, straight into reserved vertex and index space. Long
 * polylines are split into overlapping runs. The legend painter forwards everything except convex
 * fills to the overlay painter.
 */
#include "tavio/app/panes/map/map_drawing.h"

#include <imgui_internal.h>

#include <algorithm>
#include <vector>

namespace tavio {

namespace {

// Writes vertices [first, first + count) of a ribbon mesh under the placement. Vertices come
// four per point: outer, inner, inner, outer; an outer one takes its inner neighbour's colour.
void write_map_ribbon_vertices(ImDrawList& list, const present::RibbonMesh& mesh, std::uint32_t first,
                               std::uint32_t count, const present::RibbonPlacement& placement) {
  const auto& vertices = mesh.vertices;
  // Every vertex samples the atlas's white pixel, so only the vertex colour shows.
  const ImVec2 uv = list._Data->TexUvWhitePixel;
  for (std::uint32_t v = first; v < first + count; ++v) {
    const present::RibbonVertex& rv = vertices[v];
    // Each group of four vertices shares one anchor, so vertex 9 uses anchors[2].
    const present::ScreenPoint p = placement.apply(rv.x, rv.y, mesh.anchors[v / 4]);
    const std::uint32_t lane = v % 4;
    // Lane 0 borrows the colour of v+1 and lane 3 the colour of v-1, while each vertex keeps its
    // own alpha. Vertex 8, in lane 0, takes the RGB of vertex 9.
    const present::RibbonVertex& coloured = lane == 0 ? vertices[v + 1] : lane == 3 ? vertices[v - 1] : rv;
    list._VtxWritePtr->pos = ImVec2(p.x, p.y);
    list._VtxWritePtr->uv = uv;
    list._VtxWritePtr->col = IM_COL32(coloured.r, coloured.g, coloured.b, rv.a);
    ++list._VtxWritePtr;
  }
}

}  // namespace

void add_kept_ribbon(ImDrawList& list, const present::KeptRibbon& kept, const present::RibbonPlacement& placement,
                     const present::PlayheadSplice* splice) {
  const auto& indices = kept.mesh.indices;
  // Without a splice, both bounds are 0, so the skipped range is empty.
  const std::uint32_t skip_from = splice ? splice->skip_first : 0;
  const std::uint32_t skip_to = splice ? splice->skip_first + splice->skip_count : 0;
  for (const present::RibbonPiece& piece : kept.pieces) {
    const std::uint32_t from = piece.first_index, to = piece.first_index + piece.index_count;
    // This is the overlap of the piece's index range [from, to) with the skipped range. For a
    // piece of 0..600 and a skip of 300..360, 60 indices are left out and 540 are reserved.
    const std::uint32_t skipped = std::min(to, skip_to) > std::max(from, skip_from)
                                      ? std::min(to, skip_to) - std::max(from, skip_from)
                                      : 0;
    // The reservation must match exactly what is written below, because the writes go through the
    // raw pointers.
    list.PrimReserve(static_cast<int>(piece.index_count - skipped), static_cast<int>(piece.vertex_count));
    // Piece indices are rebased from piece.first_vertex onto the draw list's next free vertex.
    const ImDrawIdx base = static_cast<ImDrawIdx>(list._VtxCurrentIdx);
    write_map_ribbon_vertices(list, kept.mesh, piece.first_vertex, piece.vertex_count, placement);
    for (std::uint32_t i = from; i < to; ++i) {
      if (i >= skip_from && i < skip_to) continue;
      *list._IdxWritePtr++ = static_cast<ImDrawIdx>(base + (indices[i] - piece.first_vertex));
    }
    // Writing through the raw pointers does not advance the current index, so it is moved on here.
    list._VtxCurrentIdx += piece.vertex_count;
  }
}

void add_ribbon_splice(ImDrawList& list, const present::PlayheadSplice& splice, const present::RibbonPlacement& placement) {
  const present::RibbonMesh& mesh = splice.mesh;
  const auto count = static_cast<std::uint32_t>(mesh.vertices.size());
  // An empty mesh, or fewer than one anchor per four vertices, draws nothing, since the vertex
  // writer reads anchors[v / 4].
  if (count == 0 || mesh.anchors.size() * 4 < count) return;
  list.PrimReserve(static_cast<int>(mesh.indices.size()), static_cast<int>(count));
  const ImDrawIdx base = static_cast<ImDrawIdx>(list._VtxCurrentIdx);
  write_map_ribbon_vertices(list, mesh, 0, count, placement);
  // Splice indices count from its own first vertex, 0, so only base is added.
  for (const std::uint32_t i : mesh.indices) *list._IdxWritePtr++ = static_cast<ImDrawIdx>(base + i);
  list._VtxCurrentIdx += count;
}

void add_polyline(ImDrawList& list, std::span<const present::ScreenPoint> points, ImU32 colour, float width) {
  // Fewer than two points make no line.
  if (points.size() < 2) return;
  // The toolkit adds up to four vertices per point in one reservation: long lines go in runs
  // that share their end points, so each run fits 16-bit indices.
  constexpr std::size_t kRun = 8192;
  std::vector<ImVec2> path;
  path.reserve(std::min(points.size(), kRun));
  // Runs step by kRun - 1, so each run starts on the previous run's last point. For 20000 points
  // the runs are [0, 8192), [8191, 16383) and [16382, 20000).
  for (std::size_t first = 0; first + 1 < points.size(); first += kRun - 1) {
    const std::size_t end = std::min(points.size(), first + kRun);
    path.clear();
    for (std::size_t i = first; i < end; ++i) path.emplace_back(points[i].x, points[i].y);
    list.AddPolyline(path.data(), static_cast<int>(path.size()), colour, ImDrawFlags_None, width);
  }
}

// The colour is converted to straight alpha for the toolkit's convex fill, and the other painter
// calls go to the overlay painter unchanged.
void ImGuiLegendPainter::fill_convex(std::span<const present::ScreenPoint> points, present::PaintColour colour) {
  std::vector<ImVec2> path;
  for (const present::ScreenPoint& p : points) path.emplace_back(p.x, p.y);
  list_.AddConvexPolyFilled(path.data(), static_cast<int>(path.size()), straight_alpha(colour));
}

}  // namespace tavio
