/*
 * Paints a time selection in three layers that all start from the same x range given by
 * selection_x_range: a translucent fill, two edge lines, and a pill showing the length with a
 * clear mark. selection_label is worked out before any painting, so the caller can place the clear
 * button's hit area from it. The same label is then passed to paint_selection_edges, which draws
 * no pill when the label is empty.
 */
#include "tavio/app/chrome/timeline_selection_ui.h"

namespace tavio {
namespace {

constexpr const char* kClearMark = "✖";

}  // namespace

std::optional<SelectionLabel> selection_label(const TimelinePainter& p, const present::TimeSelection& selection) {
  const auto [x0, x1] = present::selection_x_range(p.g, p.view, selection);
  // The comparison is negated so that a NaN width also gives no label. Any selection 52 points
  // wide or less has no pill.
  if (!(x1 - x0 > 52)) return std::nullopt;
  SelectionLabel label;
  label.text = present::selection_length_text(selection.end - selection.start);
  label.text_size = p.text_size(proportional(9), label.text);
  const auto pill = present::selection_pill(p.g, x0, x1, label.text_size.x);
  // selection_pill can still decline to place a pill, and then no label is returned.
  if (!pill) return std::nullopt;
  label.pill = *pill;
  return label;
}

void paint_selection_fill(const TimelinePainter& p, const present::TimeSelection& selection) {
  const auto [x0, x1] = present::selection_x_range(p.g, p.view, selection);
  // Nothing is filled unless the range overlaps the track from track_left to right.
  if (!(x1 > p.g.track_left && p.g.right > x0)) return;
  p.draw->AddRectFilled(ImVec2(x0, p.g.tracks_top - 1), ImVec2(x1, p.g.data_bottom + 3), IM_COL32(90, 140, 235, 48));
}

void paint_selection_edges(const TimelinePainter& p, const present::TimeSelection& selection,
                           const std::optional<SelectionLabel>& label) {
  const present::TimelineGeometry& g = p.g;
  const auto [x0, x1] = present::selection_x_range(g, p.view, selection);
  for (float x : {x0, x1}) {
    if (x >= g.track_left && x <= g.right) {
      p.draw->AddLine(ImVec2(x, g.top), ImVec2(x, g.data_bottom + 3), IM_COL32(150, 190, 255, 255), 2);
    }
  }
  if (!label) return;
  const present::SelectionPill& pill = label->pill;
  p.draw->AddRectFilled(ImVec2(pill.left - 1, g.top), ImVec2(pill.left + pill.width + 1, g.top + 14),
                        IM_COL32(18, 26, 44, 210), 2);
  p.text(proportional(9), ImVec2(pill.left, g.top + 1 + (12 - label->text_size.y) / 2), IM_COL32(220, 233, 255, 255),
         label->text);
  const ImVec2 mark = p.text_size(proportional(9), kClearMark);
  const float cx = pill.button_left + pill.button_size / 2;
  p.text(proportional(9), ImVec2(cx - mark.x / 2, g.top + 7 - mark.y / 2), IM_COL32(215, 215, 215, 255), kClearMark);
}

}  // namespace tavio
