#pragma once
// Where a document window's panels sit in its GUI work area: the "transport" bar along the
// bottom edge, the "timeline" directly above it, the "missing_media" bar along the top and
// the pane area in what is left. Each panel is as high as its content asks; the pane area is
// never negative.

#include <imgui.h>

namespace tavio {

struct PanelRect {
  ImVec2 min;
  ImVec2 max;

  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  bool operator==(const PanelRect& other) const {
    return min.x == other.min.x && min.y == other.min.y && max.x == other.max.x && max.y == other.max.y;
  }
};

struct WindowRegions {
  PanelRect missing_media;  // empty (zero height) when the bar is not shown
  PanelRect central;
  PanelRect timeline;  // empty when the timeline is not shown
  PanelRect transport;
};

// The regions of `work_area` for panels of the given heights (0 for a panel not shown). Bottom
// panels stack upwards in the order transport, timeline; a panel gets at most the height left.
WindowRegions window_regions(PanelRect work_area, float transport_height, float timeline_height,
                             float missing_media_height);

// The GUI context's work area (the viewport less a menu bar drawn earlier in the pass).
PanelRect gui_work_area();

// Room between a bar's edge and its content, above and below.
inline constexpr float kPanelPaddingY = 2.0f;

// A borderless fixed panel over `rect` in the style's panel fill, its content inset by
// `padding`. Always pair with `ImGui::End`.
void begin_fixed_panel(const char* id, const PanelRect& rect, ImVec2 padding);
// A bar along an edge of the window: a fixed panel with the bars' padding and its separator
// line along the edge that faces the pane area (a bottom bar's top edge).
void begin_edge_panel(const char* id, const PanelRect& rect, bool bottom_bar);

}  // namespace tavio
