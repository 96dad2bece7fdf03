#pragma once
// The timeline's range selection on screen: its fill across the tracks, its edges, and the
// pill that tells its length and carries the button that clears it.

#include <optional>
#include <string>

#include "present/timeline/timeline_gestures.h"
#include "tavio/app/chrome/timeline_paint.h"

namespace tavio {

struct SelectionLabel {
  std::string text;
  ImVec2 text_size;
  present::SelectionPill pill;

  ImVec2 button_min() const { return ImVec2(pill.button_left, pill.button_top); }
  ImVec2 button_max() const { return ImVec2(pill.button_left + pill.button_size, pill.button_top + pill.button_size); }
};

// The length pill of a selection wide enough to show one.
std::optional<SelectionLabel> selection_label(const TimelinePainter& p, const present::TimeSelection& selection);

// Under the races.
void paint_selection_fill(const TimelinePainter& p, const present::TimeSelection& selection);
// Over the "Data" row.
void paint_selection_edges(const TimelinePainter& p, const present::TimeSelection& selection,
                           const std::optional<SelectionLabel>& label);

}  // namespace tavio
