/*
 * Draws the track-colour legend as a dark backdrop anchored 8 px inside the pane body's
 * bottom-right corner, stacked from the top as a row of tick values, one or more colour bars, a
 * line of words, and an optional width wedge. The bars run from -shift_scale to +shift_scale for
 * wind shift, or over the performance scale's range. `legend_rows` decides how many bars to draw
 * and how tall each is. `draw_bars` samples the colour function once per pixel column. Every text
 * goes through `text_at`, which turns a left, centre or right alignment into a left edge.
 */
#include "present/map/track_legend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "present/map/race_phase.h"

namespace present {
namespace {

constexpr float kRowHeight = 14.0f;
constexpr float kMaxBarsHeight = 42.0f;
constexpr PaintColour kTickColour{170, 170, 170, 255};
constexpr PaintColour kWordColour{225, 225, 225, 255};
constexpr PaintColour kWhite{255, 255, 255, 255};
constexpr PaintColour kWedgeColour{150, 150, 150, 255};
constexpr PaintColour kBackdrop{0, 0, 0, 160};  // black at alpha 160, premultiplied
constexpr OverlayFont kTickFont{FontFamily::Proportional, 10.0f};
constexpr OverlayFont kWordFont{FontFamily::Proportional, 11.0f};

PaintColour opaque(PackedColour c) { return {colour_red(c), colour_green(c), colour_blue(c), 255}; }

enum class Align { Left, Centre, Right };

// Only centred and right-aligned text is measured, because a left-aligned string starts at x.
void text_at(LegendPainter& p, float x, float y, Align align, TextAnchor anchor, const std::string& text,
             const OverlayFont& font, PaintColour colour) {
  const float w = align == Align::Left ? 0.0f : p.text_width(text, font);
  const float left = align == Align::Left ? x : align == Align::Centre ? x - w / 2 : x - w;
  p.text(left, y, anchor, text, font, colour);
}

struct Rows {
  std::vector<PerformanceColours> scales;  // one per drawn row
  float height = kRowHeight;
};

// Boats are taken in `boats` order, and only those whose entry has a colour scale count. With 2 to
// 14 of them, the bars share at most 42 px: 4 boats give 10.5 px rows, and 2 boats are capped at
// 14 px. Zero boats, or more than 14, fall back to a single row with an all-white scale.
Rows legend_rows(const TrackColouring& c) {
  std::vector<PerformanceColours> scaled;
  for (const auto& [key, colour] : c.boats) {
    const BoatTrackColours* e = c.entry(key);
    if (e && e->colour_scale) scaled.push_back(*e->colour_scale);
  }
  Rows rows;
  const std::size_t n = scaled.size();
  if (n >= 2 && n <= 14) {
    rows.height = std::min(kMaxBarsHeight / static_cast<float>(n), kRowHeight);
    rows.scales = std::move(scaled);
  } else if (n == 1) {
    rows.scales = std::move(scaled);
  } else {
    const PackedColour white = pack_rgb(255, 255, 255);
    rows.scales.push_back({white, white, white});
  }
  return rows;
}

void draw_bars(LegendPainter& p, float left, float top, const Rows& rows, double low, double high,
               const auto& colour_of) {
  for (std::size_t r = 0; r < rows.scales.size(); ++r) {
    const float y0 = top + static_cast<float>(r) * rows.height, y1 = y0 + rows.height;
    for (int j = 0; j < static_cast<int>(kLegendWidth); ++j) {
      const double value = low + (high - low) * ((j + 0.5) / kLegendWidth);
      p.fill_rect(left + j, y0, left + j + 1, y1, 0, opaque(colour_of(value, rows.scales[r])));
    }
  }
}

std::string degrees_text(const std::optional<double>& reference) {
  // With no reference direction, a dash is shown instead of a bearing.
  if (!reference) return "—";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.0f°", normalise_bearing(*reference));
  return buffer;
}

}  // namespace

std::pair<std::string, std::string> legend_end_words(MapColorMode mode, std::uint8_t leg_kind) {
  // Any colour mode other than PortStbd uses the leg's words, which swap between upwind and
  // downwind. A reach, no leg, or any other code gives Bad and Good.
  if (mode == MapColorMode::PortStbd) return {"Port", "Stbd"};
  if (leg_kind == 0) return {"Header", "Lift"};
  if (leg_kind == 1) return {"Lift", "Header"};
  return {"Bad", "Good"};
}

std::string shift_tick_text(double value) {
  // Only an exact zero prints unsigned, so 0.4 rounds to "+0".
  if (value == 0) return "0";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%+.0f", value);
  return buffer;
}

void draw_track_colour_legend(LegendPainter& p, const MapRect& body, const TrackColouring& c, std::uint8_t leg_kind) {
  if (c.boats.empty()) return;
  const Rows rows = legend_rows(c);
  const float bars_height = static_cast<float>(rows.scales.size()) * rows.height;
  const bool width_legend = c.width_range && c.width_label;
  // The height is 12 px for the ticks, then the bars, then 14 px for the words, plus 35 px when
  // the width follows a metric.
  const float height = 12 + bars_height + 14 + (width_legend ? 35.0f : 0.0f);
  const float right = static_cast<float>(body.x + body.width) - 8;
  const float bottom = static_cast<float>(body.y + body.height) - 8;
  const float left = right - kLegendWidth;
  const float top = bottom - height;
  p.fill_rect(left - 5, top - 5, right + 5, bottom + 5, 4, kBackdrop);
  const float bars_top = top + 12;
  const float under = bars_top + bars_height + 1;
  const float middle = left + kLegendWidth / 2;

  if (!c.performance) {
    const double s = c.shift_scale;
    draw_bars(p, left, bars_top, rows, -s, s, [](double v, const PerformanceColours&) { return wind_shift_colour(v); });
    text_at(p, left, top, Align::Left, TextAnchor::LeftTop, shift_tick_text(-s), kTickFont, kTickColour);
    text_at(p, middle, top, Align::Centre, TextAnchor::LeftTop, "0", kTickFont, kTickColour);
    text_at(p, right, top, Align::Right, TextAnchor::LeftTop, shift_tick_text(s), kTickFont, kTickColour);
    // The end words follow `split_by_tack` rather than the key's colour mode.
    const auto [left_word, right_word] = legend_end_words(c.split_by_tack ? MapColorMode::Lifts : MapColorMode::PortStbd,
                                                          leg_kind);
    text_at(p, left, under, Align::Left, TextAnchor::LeftTop, left_word, kWordFont, kWordColour);
    text_at(p, right, under, Align::Right, TextAnchor::LeftTop, right_word, kWordFont, kWordColour);
    text_at(p, middle, under, Align::Centre, TextAnchor::LeftTop, degrees_text(c.reference_twd), kWordFont, kWhite);
  } else {
    const PerformanceScale& scale = *c.performance;
    // Without a range, the bar spans 80 to 115.
    const double low = scale.has_range ? scale.low : 80.0, high = scale.has_range ? scale.high : 115.0;
    draw_bars(p, left, bars_top, rows, low, high, [&](double v, const PerformanceColours& colours) {
      return performance_scale_colour(scale, v, colours);
    });
    for (const double tick : performance_legend_ticks(scale)) {
      // Ticks are placed linearly between low and high, and a zero-width range puts every tick in
      // the middle instead of dividing by zero. A tick within 10 px of either end is aligned to
      // that end so its text stays over the bar.
      float x = low == high ? middle : left + static_cast<float>((tick - low) / (high - low)) * kLegendWidth;
      x = std::clamp(x, left, right);
      const Align align = x <= left + 10 ? Align::Left : x >= right - 10 ? Align::Right : Align::Centre;
      text_at(p, x, top, align, TextAnchor::LeftTop, format_trimmed_number(tick), kTickFont, kTickColour);
    }
    text_at(p, right, under, Align::Right, TextAnchor::LeftTop, c.metric_label.value_or("—"), kWordFont, kWhite);
  }

  if (width_legend) {
    // The wedge is a trapezoid whose ends are as tall as the track widths at the range's low and
    // high values. Each number sits 4 px outside its end, and the label sits below.
    const float yc = under + 28.5f;
    const float x0 = left + 34, x1 = right - 34;
    const float h0 = track_width_for(*c.width_range, c.width_range->lo);
    const float h1 = track_width_for(*c.width_range, c.width_range->hi);
    const ScreenPoint wedge[4] = {{x0, yc - h0 / 2}, {x1, yc - h1 / 2}, {x1, yc + h1 / 2}, {x0, yc + h0 / 2}};
    p.fill_convex(wedge, kWedgeColour);
    text_at(p, x0 - 4, yc, Align::Right, TextAnchor::LeftCentre, format_trimmed_number(c.width_range->lo), kTickFont,
            kTickColour);
    text_at(p, x1 + 4, yc, Align::Left, TextAnchor::LeftCentre, format_trimmed_number(c.width_range->hi), kTickFont,
            kTickColour);
    text_at(p, middle, under + 37, Align::Centre, TextAnchor::LeftTop, *c.width_label, kTickFont, kWordColour);
  }
}

}  // namespace present
