/*
 * Paints a number pane's body. It fills the body, takes the metrics in force at the playhead,
 * builds one overlay row per boat from the analysis model, and lays the metrics out as a grid of
 * tiles. Each tile shows the metric's label as a caption and one centred value line per row, in
 * that row's colour lifted by lift_dark_colour. Without a document, a matching window, a GPU or
 * fonts, only the fill is drawn. When no metrics are in force, a centred notice is drawn instead.
 * All drawing is clipped to the body.
 */
#include "tavio/app/panes/number/number_pane.h"

#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "present/label_fit.h"
#include "present/layout/layout.h"
#include "present/media_pane/overlay_placement.h"
#include "present/number/number_tiles.h"
#include "present/overlay/lift_dark_colour.h"
#include "present/overlay/overlay_rows.h"
#include "tavio/app/core/app.h"
#include "tavio/app/panes/pane_painting.h"
#include "tavio/app/widgets/traced_items.h"

namespace tavio {
namespace {

using platform::FontStyle;

constexpr ImU32 kNumberBodyFill = IM_COL32(16, 20, 26, 255);
constexpr ImU32 kNumberCaption = IM_COL32(150, 150, 150, 255);
constexpr ImU32 kNumberEmptyText = IM_COL32(120, 120, 120, 255);
// Target aspect handed to grid_columns_for when it picks the tile grid.
constexpr float kTileAspect = 0.5f;

// The caption is fitted to the tile width less 12 points, with a floor of 1: a 100-point tile fits
// it to 88, and a 10-point tile to 1, so the width is never zero or negative. Value lines start at
// first_centre_y and step down by pitch, one per row in the order of `rows`, so every tile lists
// the boats in the same order.
void draw_tile(ImDrawList* list, const FaceMeasure& proportional, const FaceMeasure& mono, const present::Metric& metric,
               std::size_t index, const std::vector<present::OverlayRow>& rows, present::Rect tile) {
  const present::NumberTileLayout layout = present::number_tile_layout(tile, rows.size());
  const float caption =
      present::fit_text_galley(proportional, metric.label, layout.caption_size, std::max(tile.width - 12.0f, 1.0f), 7.0f);
  proportional.draw(list, metric.label, caption, ImVec2(tile.x + 6.0f, tile.y + 4.0f), kNumberCaption);
  float y = layout.first_centre_y;
  for (const present::OverlayRow& row : rows) {
    const std::string text = present::number_value_text(row, index, metric.label);
    mono.draw_centred(list, text, layout.value_size, ImVec2(tile.x + tile.width * 0.5f, y),
                      rgb_colour(present::lift_dark_colour(row.colour)));
    y += layout.pitch;
  }
}

}  // namespace

void draw_number_body(App& app, platform::WindowId id, present::Rect body, const present::MetricSet& metrics) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  // The clip is pushed before any branch, so the single PopClipRect at the end always matches it,
  // whichever case is drawn.
  list->PushClipRect(rect_min(body), rect_max(body), true);
  list->AddRectFilled(rect_min(body), rect_max(body), kNumberBodyFill);
  const auto found = app.windows.find(id);
  if (app.document && found != app.windows.end() && app.gpu && app.gpu->fonts) {
    OpenDocument& document = *app.document;
    const double t = document.clock.now();
    const FaceMeasure proportional(*app.gpu->fonts, FontStyle::Proportional);
    const FaceMeasure mono(*app.gpu->fonts, FontStyle::Monospace);
    // The list in force at playhead t is cloned, so `shown` owns its metrics for the rest of the
    // frame.
    const std::vector<present::Metric> shown =
        present::clone_metric_list(present::overlay_metrics_at(metrics, document.model.map, t));
    if (shown.empty()) {
      proportional.draw_centred(list, "Number \xe2\x80\x94 no metrics in this pane's set", 13.0f,
                                ImVec2(body.x + body.width * 0.5f, body.y + body.height * 0.5f), kNumberEmptyText);
    } else {
      present::AnalysisModel& analysis = document.model.analysis;
      // The window's own boat selection is used when it has one; otherwise the analysis's primary
      // boats. The rows are shared by every tile, and `i` picks the metric's value out of each
      // row.
      const std::vector<present::OverlayRow> rows = present::build_overlay_rows(
          analysis, found->second.boat_selection.value_or(analysis.primary_boats), shown, t,
          app.state.settings.value_sampling, app.state.settings.boat_colors);
      const present::GridSize grid = present::grid_columns_for(body, shown.size(), kTileAspect);
      // Tiles beyond columns times rows are not drawn: with 7 metrics and a 2-by-3 grid, the loop
      // stops after 6.
      for (std::size_t i = 0; i < shown.size() && i < grid.columns * grid.rows; ++i) {
        const present::Rect tile = grid_cell(body, grid.columns, grid.rows, i);
        draw_cell_separators(list, i, grid.rows, tile);
        draw_tile(list, proportional, mono, shown[i], i, rows, tile);
      }
    }
  }
  list->PopClipRect();
}

}  // namespace tavio
