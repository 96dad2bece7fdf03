/*
 * Draws a chart pane's body as a grid of strips, one per metric series, each plotting its boats'
 * lines around the playhead. draw_chart_body fills and clips the body first, then bails out early
 * when there is no document, window or fonts. Otherwise it gathers the playhead, the time span and
 * the raw/average flags into ChartInputs, builds the series and hands each strip to draw_strip
 * through a StripContext. Every strip has an invisible seek button over its plot, and all of them
 * write into one shared optional seek time. After the clip rect is popped, at most one SeekTo
 * action is pushed.
 */
#include "tavio/app/panes/chart/chart_pane.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "present/chart/chart_series.h"
#include "present/chart/chart_strip.h"
#include "present/chart/value_labels.h"
#include "present/label_fit.h"
#include "present/layout/layout.h"
#include "present/media_pane/overlay_placement.h"
#include "present/overlay/lift_dark_colour.h"
#include "present/overlay/overlay_rows.h"
#include "tavio/app/core/app.h"
#include "tavio/app/panes/pane_painting.h"
#include "tavio/app/widgets/traced_items.h"

namespace tavio {
namespace {

using platform::FontStyle;

constexpr ImU32 kBodyFill = IM_COL32(16, 20, 26, 255);
constexpr ImU32 kCaption = IM_COL32(48, 48, 48, 255);
constexpr ImU32 kMarker = IM_COL32(220, 60, 55, 255);
constexpr ImU32 kEmptyText = IM_COL32(120, 120, 120, 255);
// Passed to grid_columns_for as each strip's aspect when it chooses the grid's columns and rows.
constexpr float kStripAspect = 0.3f;
// Passed to layout_value_labels as the gap it keeps between stacked average labels.
constexpr float kLabelGap = 10.0f;

// The defaults of 30 seconds either side apply when the layout holds no chart time window for the
// pane.
struct ChartInputs {
  double playhead = 0.0;
  double before = 30.0;
  double after = 30.0;
  bool raw = false;
  bool average = false;
};

// Reads the playhead from the document clock and the pane's span and flags from the window layout.
// Flags that are unset count as off.
ChartInputs chart_inputs(const OpenDocument& document, const DocumentWindow& window, std::uint64_t pane) {
  ChartInputs in;
  in.playhead = document.clock.now();
  if (const auto span = window.layout.time_window(pane, present::TimeWindowKind::ChartWindow)) {
    in.before = span->before_secs;
    in.after = span->after_secs;
  }
  in.raw = window.layout.chart_raw_of(pane).value_or(false);
  in.average = window.layout.chart_avg_of(pane).value_or(false);
  return in;
}

// A single point is drawn as a 1.5-radius dot whatever the width or alpha. An empty list, a width
// that is not positive (NaN included, through the negated comparison) or a fully transparent
// colour draws nothing.
void paint_series_line(ImDrawList* list, const present::ChartPlotMap& map, const std::vector<present::ChartPoint>& points,
                       float width, ImU32 colour) {
  if (points.size() == 1) {
    list->AddCircleFilled(ImVec2(map.x_of(points[0].first), map.y_of(points[0].second)), 1.5f, colour);
    return;
  }
  if (points.size() < 2 || !(width > 0) || (colour & IM_COL32_A_MASK) == 0) return;
  std::vector<ImVec2> path;
  path.reserve(points.size());
  for (const auto& [dt, v] : points) path.emplace_back(map.x_of(dt), map.y_of(v));
  list->AddPolyline(path.data(), static_cast<int>(path.size()), colour, ImDrawFlags_None, width);
}

// Draws 4-point dashes every 7 points, and the last dash is cut at x1. For x0 = 0 and x1 = 10 the
// dashes are 0–4 and 7–10.
void dashed_line(ImDrawList* list, float x0, float x1, float y, ImU32 colour) {
  for (float x = x0; x < x1; x += 7.0f) list->AddLine(ImVec2(x, y), ImVec2(std::min(x + 4.0f, x1), y), colour, 1.0f);
}

// The plot's seek area; the seek time on a primary click; whether the pointer hovers it.
bool seek_area(std::uint64_t pane, std::size_t strip, const present::ChartPlotMap& map, double playhead,
               std::optional<double>& seek) {
  // The pane-scoped id keeps seek buttons of different panes apart, and the strip index separates
  // the strips within one pane.
  ImGui::PushOverrideID(pane_scoped_id("chart-seek", pane));
  ImGui::PushID(static_cast<int>(strip));
  ImGui::SetCursorScreenPos(ImVec2(map.plot.x, map.plot.y));
  const bool clicked = ImGui::InvisibleButton("##seek", ImVec2(map.plot.width, map.plot.height));
  const bool hovered = ImGui::IsItemHovered();
  ImGui::PopID();
  ImGui::PopID();
  // This overwrites the shared optional, so if several strips report a click, the strip drawn last
  // decides the seek.
  if (clicked && ImGui::IsMousePosValid()) seek = map.seek_time(playhead, ImGui::GetIO().MousePos.x);
  return hovered;
}

// Range labels and, when asked, each boat's average as a label and a dashed line.
void draw_value_labels(ImDrawList* list, const FaceMeasure& mono, const present::ChartSeries& series,
                       const present::ChartPlotMap& map, present::Rect cell, bool show_averages) {
  // Without averages the decimals come from the series alone, and only the two range labels are
  // drawn.
  const std::vector<present::ChartAverage> averages =
      show_averages ? present::collect_chart_averages(series.lines) : std::vector<present::ChartAverage>{};
  const int decimals = present::chart_label_decimals(series, averages);
  auto texts = present::format_axis_tick_labels(averages, decimals);
  // range.second is listed first, so it lands at the top position (lo) appended below, and
  // range.first lands at the bottom (hi).
  const auto range = present::format_axis_tick_labels(
      {{series.range.second, present::kSharedAverageColour}, {series.range.first, present::kSharedAverageColour}},
      decimals);
  texts.insert(texts.end(), range.begin(), range.end());

  // Every label is fitted into 28 points starting from 9, and the smallest result is used for all
  // of them, so they share one size.
  float size = 9.0f;
  for (const auto& [text, colour] : texts) size = std::min(size, present::fit_text_galley(mono, text, 9.0f, 28.0f, 6.0f));
  // Half a digit's height insets the top and bottom positions, so a centred label stays inside the
  // plot.
  const float half = mono.measure("0", size).y * 0.5f;
  const float plot_bottom = map.plot.y + map.plot.height;

  std::vector<float> targets;
  for (const auto& a : averages) targets.push_back(map.y_of(a.value));
  const float lo = map.plot.y + half;
  const float hi = plot_bottom - half;
  // These positions match the averages in order, and the two range positions are appended after
  // them in the same order as texts. The loop below stops at whichever list is shorter.
  std::vector<float> positions = present::layout_value_labels(lo, hi, targets, kLabelGap);
  positions.push_back(lo);
  positions.push_back(hi);
  for (std::size_t k = 0; k < texts.size() && k < positions.size(); ++k) {
    mono.draw_left_centred(list, texts[k].first, size, cell.x + 3.0f, positions[k], rgb_colour(texts[k].second));
  }
  // The dashed lines use the true value heights (targets), not the spread-out label positions, so
  // each line sits on its value even when its label has been moved.
  for (std::size_t k = 0; k < averages.size(); ++k) {
    dashed_line(list, map.plot.x, map.plot.x + map.plot.width, targets[k], rgb_colour(averages[k].colour));
  }
}

// Stacks one current-value line per boat, centred vertically, with spacing capped at 14. For a
// 44-high cell with 2 lines the step is min(40/2, 14) = 14, and the lines sit at cell.y + 15 and
// cell.y + 29. With no lines, max(n, 1) avoids a divide by zero and nothing is drawn.
void draw_current_values(ImDrawList* list, const FaceMeasure& mono, const present::ChartSeries& series,
                         present::Rect cell, float x) {
  const std::size_t n = series.lines.size();
  const float step = std::min((cell.height - 4.0f) / static_cast<float>(std::max<std::size_t>(n, 1)), 14.0f);
  float y = cell.y + (cell.height - static_cast<float>(n) * step) / 2.0f + step / 2.0f;
  for (const present::ChartLine& line : series.lines) {
    const std::string text = present::format_metric_for_boat(series, line.value, line.length);
    mono.draw_left_centred(list, text, 11.0f, x, y, rgb_colour(present::lift_dark_colour(line.colour)));
    y += step;
  }
}

// Holds references to locals of draw_chart_body, so it is valid only during that call.
struct StripContext {
  ImDrawList* list;
  const FaceMeasure& proportional;
  const FaceMeasure& mono;
  const ChartInputs& in;
  std::uint64_t pane;
};

void draw_strip(const StripContext& c, const present::ChartSeries& series, std::size_t index, present::Rect cell,
                std::optional<double>& seek) {
  // Leaves 34 points on the left for the range and average labels and 68 on the right for the
  // current values, with 10 above and below.
  const present::Rect plot{cell.x + 34.0f, cell.y + 10.0f, cell.width - 34.0f - 68.0f, cell.height - 20.0f};
  // A cell too small for a plot still gets its caption and current values, but no seek button,
  // marker, labels or lines.
  const bool usable = plot.width > 1.0f && plot.height > 1.0f;
  const present::ChartPlotMap map(plot, c.in.before, c.in.after, series.range);

  // Short-circuiting means no seek button is submitted for an unusable plot.
  const bool hovered = usable && seek_area(c.pane, index, map, c.in.playhead, seek);

  // The caption is 55% of the cell height, clamped to 14–40; a 60-high cell gives 33. It is drawn
  // before the lines so that the lines paint over it.
  const float caption_size = std::clamp(cell.height * 0.55f, 14.0f, 40.0f);
  const float fitted = present::fit_text_galley(c.proportional, series.label, caption_size,
                                                std::max(plot.width - 12.0f, 1.0f), 10.0f);
  c.proportional.draw_left_centred(c.list, series.label, fitted, plot.x + 6.0f, plot.y + plot.height * 0.5f, kCaption);

  if (usable) {
    // On the pixel column holding the playhead (the toolkit strokes half a point in), so the
    // 1-point line stays crisp.
    const float x = std::floor(map.marker_x());
    c.list->AddLine(ImVec2(x, plot.y), ImVec2(x, plot.y + plot.height), kMarker, 1.0f);
    // Averages show while the pointer is over the strip, or all the time when the pane's average
    // flag is set.
    draw_value_labels(c.list, c.mono, series, map, cell, hovered || c.in.average);
    for (const present::ChartLine& line : series.lines) {
      const present::Rgb colour = present::lift_dark_colour(line.colour);
      // Raw points are drawn faintly (alpha 70) and before the processed line, so they sit
      // underneath it.
      if (c.in.raw) paint_series_line(c.list, map, line.raw_points, 1.0f, rgb_colour(colour, 70));
      paint_series_line(c.list, map, line.points, 1.5f, rgb_colour(colour));
    }
  }
  // Placed 6 points right of the plot, inside the 68-point right margin.
  draw_current_values(c.list, c.mono, series, cell, plot.x + plot.width + 6.0f);
}

}  // namespace

void draw_chart_body(App& app, platform::WindowId id, std::uint64_t pane, present::Rect body,
                     const present::MetricSet& metrics, std::vector<Action>& actions) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->PushClipRect(rect_min(body), rect_max(body), true);
  list->AddRectFilled(rect_min(body), rect_max(body), kBodyFill);
  const auto found = app.windows.find(id);
  if (!app.document || found == app.windows.end() || !app.gpu || !app.gpu->fonts) {
    list->PopClipRect();
    return;
  }
  OpenDocument& document = *app.document;
  const DocumentWindow& window = found->second;
  const ChartInputs in = chart_inputs(document, window, pane);
  const FaceMeasure proportional(*app.gpu->fonts, FontStyle::Proportional);
  const FaceMeasure mono(*app.gpu->fonts, FontStyle::Monospace);

  const present::AnalysisModel& analysis = document.model.analysis;
  // The metrics shown are chosen for the current playhead from the pane's set and the map model.
  const std::vector<present::Metric>& shown = present::overlay_metrics_at(metrics, document.model.map, in.playhead);
  // Without a window boat selection, the analysis's primary boats are charted.
  const std::vector<present::ChartSeries> series = present::build_chart_series(
      analysis, window.boat_selection.value_or(analysis.primary_boats), shown, in.playhead, in.before, in.after,
      app.state.settings.value_sampling, app.state.settings.boat_colors);

  if (series.empty()) {
    proportional.draw_centred(list, "Chart \xe2\x80\x94 no metrics in this pane's set", 13.0f,
                              ImVec2(body.x + body.width * 0.5f, body.y + body.height * 0.5f), kEmptyText);
    list->PopClipRect();
    return;
  }

  const present::GridSize grid = present::grid_columns_for(body, series.size(), kStripAspect);
  const StripContext context{list, proportional, mono, in, pane};
  std::optional<double> seek;
  // Series beyond the grid's capacity are not drawn.
  for (std::size_t i = 0; i < series.size() && i < grid.columns * grid.rows; ++i) {
    const present::Rect cell = grid_cell(body, grid.columns, grid.rows, i);
    draw_cell_separators(list, i, grid.rows, cell);
    draw_strip(context, series[i], i, cell, seek);
  }
  list->PopClipRect();
  // The seek is issued once, after all strips, so a click turns into a single action.
  if (seek) actions.push_back(action::SeekTo{*seek});
}

}  // namespace tavio
