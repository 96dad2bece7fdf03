/*
 * Paints the metrics overlay through an OverlayPainter, scaling every length from the header's
 * constants. It first works out how many boat columns fit across the width; each shown column then
 * gets a swatch and the boat's name, then for every cell a label, shrunk to the column width by
 * fit_text_galley, and a large value. Rows that do not fit are counted in a "+N more" line. Each
 * shape and text is painted after its black shadow, relying on the painter keeping the order of
 * addition. Boat colours are lifted for readability, and labels use a dimmed version of the lifted
 * colour.
 */
#include "present/overlay/metrics_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string_view>

#include <fmt/format.h>

#include "present/clamp.h"
#include "present/label_fit.h"
#include "present/overlay/lift_dark_colour.h"

namespace present {
namespace {

constexpr std::string_view kMissingValue = "\u2014";
constexpr std::string_view kMissingShown = "n/a";
constexpr PaintColour kShadow{0, 0, 0, 200};
constexpr PaintColour kGrey{150, 150, 150, 255};

PaintColour opaque(Rgb c) { return {red_of(c), green_of(c), blue_of(c), 255}; }

// Each component times 0.8, truncated.
PaintColour dimmed(Rgb c) {
  // Example: 255 × 0.8 = 204; truncation never rounds a component up.
  auto dim = [](std::uint8_t v) { return static_cast<std::uint8_t>(static_cast<float>(v) * 0.8f); };
  return {dim(red_of(c)), dim(green_of(c)), dim(blue_of(c)), 255};
}

// A float count of columns as an unsigned number: NaN and negatives give 0, huge values saturate.
std::size_t saturating_count(float v) {
  // The negated test also catches NaN, for which every comparison is false.
  if (!(v > 0)) return 0;
  if (v >= static_cast<float>(std::numeric_limits<std::size_t>::max())) return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(v);
}

// Measures in one family, as the label fitting asks.
class FamilyMeasurer : public TextMeasurer {
 public:
  FamilyMeasurer(const OverlayPainter& painter, FontFamily family) : painter_(painter), family_(family) {}
  float text_width(std::string_view text, float size) const override { return painter_.text_width(text, {family_, size}); }

 private:
  const OverlayPainter& painter_;
  FontFamily family_;
};

// Text with its drop shadow: the shadow `offset` right and down, painted first.
void shadowed_text(OverlayPainter& painter, float x, float y, float offset, TextAnchor anchor, std::string_view text,
                   const OverlayFont& font, PaintColour colour) {
  painter.text(x + offset, y + offset, anchor, text, font, kShadow);
  painter.text(x, y, anchor, text, font, colour);
}

}  // namespace

std::pair<float, float> draw_metrics_overlay(OverlayPainter& painter, float x, float y, float available_width,
                                             float scale, const std::vector<OverlayRow>& rows) {
  std::size_t max_cells = 0;
  for (const OverlayRow& row : rows) max_cells = std::max(max_cells, row.cells.size());
  // Empty rows, or rows with no cells, paint nothing, and the function returns before any
  // painting.
  if (max_cells == 0) return {0.0f, 0.0f};

  const float s = scale;
  const float pad = kOverlayPadding * s;
  const float column = kOverlayColumnWidth * s;
  const float gap = kOverlayColumnGap * s;
  const float header = kOverlayHeaderHeight * s;
  const float pitch = kOverlayCellPitch * s;
  const float shadow = kOverlayShadowOffset * s;

  // n columns fit when n·column + (n − 1)·gap + 2·pad ≤ width; at scale 1 and width 300, (300 − 12
  // + 16) / 144 = 2.11 gives 2. One column is drawn even when none fits.
  const std::size_t fitting =
      std::max<std::size_t>(saturating_count(std::floor((available_width - 2 * pad + gap) / (column + gap))), 1);
  const std::size_t shown = std::min(fitting, rows.size());
  const std::size_t more = rows.size() - shown;

  const FontFamily overlay_family = painter.overlay_family();
  const OverlayFont value_font{overlay_family, kOverlayValueSize * s};
  const OverlayFont label_font{overlay_family, kOverlayLabelSize * s};
  const OverlayFont name_font{FontFamily::Proportional, kOverlayNameSize * s};
  const FamilyMeasurer label_measurer(painter, overlay_family);
  // The corner radius, 2 points at scale 1, is clamped to fit the painter's byte-sized radius.
  const auto radius = static_cast<std::uint8_t>(clamp_between(std::round(2 * s), 0.0f, 255.0f));

  const float x0 = x + pad;
  const float y0 = y + pad;
  for (std::size_t i = 0; i < shown; ++i) {
    const OverlayRow& row = rows[i];
    const float cx = x0 + static_cast<float>(i) * (column + gap);
    const Rgb lifted = lift_dark_colour(row.colour);
    const PaintColour colour = opaque(lifted);
    const PaintColour label_colour = dimmed(lifted);

    // The swatch is centred in the header.
    const float sy0 = y0 + (kOverlayHeaderHeight - kOverlaySwatchSide) / 2 * s;
    const float side = kOverlaySwatchSide * s;
    painter.fill_rect(cx + shadow, sy0 + shadow, cx + side + shadow, sy0 + side + shadow, radius, kShadow);
    painter.fill_rect(cx, sy0, cx + side, sy0 + side, radius, colour);
    // The boat's name starts 6 points (scaled) right of the swatch, centred in the header's
    // height.
    shadowed_text(painter, cx + (kOverlaySwatchSide + 6) * s, y0 + header / 2, shadow, TextAnchor::LeftCentre, row.name,
                  name_font, colour);

    for (std::size_t j = 0; j < row.cells.size(); ++j) {
      const auto& [label, text] = row.cells[j];
      const float ty = y0 + header + static_cast<float>(j) * pitch;
      const float label_size = fit_text_galley(label_measurer, label, label_font.size, column, kOverlayMinLabelSize * s);
      // A label shrunk below 24 points moves down by the height it lost times the line factor, so
      // it stays just above its value.
      shadowed_text(painter, cx, ty + (label_font.size - label_size) * kOverlayLineFactor, shadow, TextAnchor::LeftTop,
                    label, {overlay_family, label_size}, label_colour);
      // Only the exact "—" a missing value is given is swapped for a grey "n/a".
      const bool missing = text == kMissingValue;
      shadowed_text(painter, cx, ty + kOverlayLineFactor * label_font.size + shadow, shadow, TextAnchor::LeftTop,
                    missing ? kMissingShown : std::string_view(text), value_font, missing ? kGrey : colour);
    }
  }

  if (more > 0) {
    // The "+N more" line goes below the longest column, at the left edge, so it never overlaps a
    // cell.
    shadowed_text(painter, x0, y0 + header + static_cast<float>(max_cells) * pitch, shadow, TextAnchor::LeftTop,
                  fmt::format("+{} more", more), label_font, kGrey);
  }

  const float columns = static_cast<float>(shown);
  // Example at scale 1 with two columns: 2 × 128 + 16 + 12 = 284 points.
  const float width = columns * column + (columns - 1) * gap + 2 * pad;
  // The "+N more" line adds one pitch; at scale 1 three cells and no extra line give 26 + 12 + 3 ×
  // 81.8 = 283.4 points.
  const float lines = static_cast<float>(more > 0 ? max_cells + 1 : max_cells);
  const float height = header + 2 * pad + lines * pitch;
  return {width, height};
}

}  // namespace present
