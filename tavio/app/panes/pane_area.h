#pragma once
// The central area of a document window: every pane of its layout under its header strip,
// the greyed panes of a document that is loading, the active pane's outline, the drop zones
// for dragged headers and the split dividers. Drawing appends actions; the only state it
// writes is the window's own view state (active pane, split ratios while a divider is dragged,
// repaint and layout flags, paint times, the offset adjuster's anchor).

#include <optional>
#include <string>
#include <vector>

#include "present/layout/geometry.h"
#include "present/layout/layout.h"
#include "tavio/app/core/action.h"
#include "tavio/app/panes/pane_setup.h"
#include "tavio/platform/event_loop.h"

namespace tavio {

class App;

// What the pane area is drawn from, built by the redraw for every frame.
struct PaneAreaData {
  bool has_document = false;
  // While a document loads: the window's remembered layout (else one empty pane).
  std::optional<present::Layout> loading_layout;
  // (key, label) of every media group plan of the document: media pane titles.
  std::vector<present::MediaRef> media_labels;
  PaneSetupLists lists;
};

// `loading_layout` is handed on while a document loads.
PaneAreaData build_pane_area_data(const App& app, std::optional<present::Layout> loading_layout);

// Draws the pane area over `area` (GUI points) into the current GUI window, which covers it:
// presses, hovers and drops count where that window is the one under the pointer.
void draw_pane_area(App& app, present::Rect area, platform::WindowId window, const PaneAreaData& inputs,
                       std::vector<Action>& actions);

}  // namespace tavio
