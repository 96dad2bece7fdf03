#pragma once
// The timeline's two menus: the zoom menu at the top of the header column and the comment
// menu of the track area.

#include <imgui_internal.h>

#include <optional>
#include <vector>

#include "present/timeline/timeline_menus.h"
#include "tavio/app/chrome/timeline_paint.h"
#include "tavio/app/core/action.h"

namespace tavio {

// The size a label is shown at between `size` and `minimum` to fit `width`, and whether it is
// still too wide at that size.
struct LabelFit {
  float size = 0;
  bool too_wide = false;
};
LabelFit label_fits(const TextMeasurer& text, std::string_view label, float width, float size, float minimum);

// The zoom menu; true when a choice set the view.
bool timeline_zoom_menu(const TimelinePainter& p, present::TimelineState& state, const present::TimelineModel& model);

// Opens the comment menu on a secondary click of the track area (`clear_button`: the
// selection's clear button, which takes no such click) and draws it while open.
void timeline_comment_menu(const TimelinePainter& p, present::TimelineState& state, const present::TimelineModel& model,
                           std::optional<ImRect> clear_button, std::vector<Action>& actions);

}  // namespace tavio
