#pragma once
// The metrics editor's content: its heading, the edited list with drag handles and remove
// buttons, the search of channels to add, the overlay-size controls and the preset buttons.
// It edits only the search text and the size controls; everything else it asks for.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "present/metrics_editor/metrics_editor_rules.h"
#include "tavio/app/widgets/gui_text.h"

namespace tavio {

struct MetricsEditorInputs {
  std::string_view title;
  std::uint64_t pane = 0;
  std::uint8_t which = 0;
  bool displayed = false;  // the edited list is the one the panes show now
  bool chart = false;      // the pane is a chart
  bool overlay = false;    // the pane draws the metrics overlay (media or map)
  std::vector<std::string> row_names;
  std::set<std::string> added;
  std::vector<std::string> catalogue;
  present::MetricsEditorSize size;
};

// Draws the content into the current panel; `filter` and `controls` are edited in place.
void metrics_editor_body(const GuiText& text, const MetricsEditorInputs& inputs, std::string& filter,
                         present::OverlayControls& controls, present::MetricsEditorRequests& requests);

}  // namespace tavio
