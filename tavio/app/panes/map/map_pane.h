#pragma once
// The body of a map pane: the boats' tails, markers and names on a Web-Mercator chart turned to
// the pane's bearing, the course in force, coloured tracks with their legend, the status line
// and the metrics overlay. It changes only the window's view state of this pane (its view
// record and its colouring cache) and the window's repaint flag.

#include <cstdint>
#include <vector>

#include "present/layout/geometry.h"
#include "present/metric.h"
#include "present/panes/header_inputs.h"
#include "tavio/platform/event_loop.h"

namespace tavio {

class App;
struct DocumentWindow;

struct MapPaneInputs {
  std::uint64_t pane = 0;
  present::Rect body;
  present::PaneTimeWindow window;
  const present::BearingChoices* bearing = nullptr;         // none: north up
  const present::MapColouringChoices* colouring = nullptr;  // none: plain tails
  bool show_overlay = true;
  present::MetricSet metrics;
};

// Draws into the current GUI window's draw list.
void draw_map_pane(App& app, platform::WindowId window, const MapPaneInputs& inputs);

// The map's set-up before its header: bearing and colouring choices (absent without a
// document); fills the pane's `bearing` and `colouring`.
void map_pane_choices(const App& app, const DocumentWindow& window, std::uint64_t pane,
                      std::optional<present::BearingChoices>& bearing,
                      std::optional<present::MapColouringChoices>& colouring);

// Forgets the view records and colourings of panes that left the layout (`live` sorted).
void prune_map_panes(DocumentWindow& window, const std::vector<std::uint64_t>& live);

}  // namespace tavio
