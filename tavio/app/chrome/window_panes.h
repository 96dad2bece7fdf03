#pragma once
// The pane area of a document window: every leaf of the window's layout, drawn inside the
// central rectangle the window chrome leaves between its bars.

#include <optional>
#include <filesystem>
#include <vector>

#include <imgui.h>

#include "tavio/app/widgets/gui_text.h"
#include "tavio/app/chrome/window_pass_inputs.h"

namespace tavio {

class App;

struct PaneAreaInputs {
  App& app;
  const GuiText& text;
  platform::WindowId window = 0;
  // The central rectangle in GUI points; the current GUI window covers it with no padding.
  ImVec2 min;
  ImVec2 max;
  bool document_open = false;
  const std::optional<std::filesystem::path>& pending_load;
  const std::vector<MissingMediaEntry>& missing_media;
  std::vector<Action>& actions;
};

void draw_window_panes(const PaneAreaInputs& inputs);

}  // namespace tavio
