/*
 * Lays out one tile of a number pane: the caption size comes from the tile height, the value size
 * from both the height shared among the boats and a third of 62% of the width, and the value lines
 * are stacked one pitch apart around the tile's middle.
 */
#include "present/number/number_tiles.h"

#include <algorithm>

namespace present {

NumberTileLayout number_tile_layout(Rect tile, std::size_t boats) {
  NumberTileLayout layout;
  const float b = static_cast<float>(std::max<std::size_t>(boats, 1));
  layout.caption_size = std::clamp(tile.height * 0.14f, 9.0f, 16.0f);
  layout.value_size = std::clamp(
      std::min(std::max(tile.height - layout.caption_size - 10.0f, 1.0f) / b * 0.78f, tile.width * 0.62f / 3.0f), 11.0f,
      96.0f);
  layout.pitch = layout.value_size * 1.12f;
  // The stack of b lines is centred on the tile's middle moved down by 0.35 caption sizes; with
  // one boat the first line sits exactly there.
  layout.first_centre_y =
      tile.y + tile.height * 0.5f + 0.35f * layout.caption_size - b * layout.pitch / 2.0f + layout.pitch / 2.0f;
  return layout;
}

std::string number_value_text(const OverlayRow& row, std::size_t index, const std::string& label) {
  // Only a cell at that index carrying this metric's label is used, so a row whose cells have
  // shifted shows "—" rather than another metric's value.
  if (index < row.cells.size() && row.cells[index].first == label) return row.cells[index].second;
  return "\xe2\x80\x94";
}

std::vector<Metric> clone_metric_list(const std::vector<Metric>& metrics) { return metrics; }

}  // namespace present
