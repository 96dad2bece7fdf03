#pragma once
// Where the named controls of a GUI context were drawn in its latest pass: the popups and
// panels record their buttons and fields here, and headless tests click them by name.

#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tavio/app/chrome/transport_controls.h"

namespace tavio {

// Records the last item's rectangle under `name` for the current context and pass.
void record_control(std::string_view name);

// The control's rectangle when `context`'s latest pass drew it.
std::optional<ControlRect> control_place(ImGuiContext* context, std::string_view name);

// Every named control `context`'s latest pass drew, by name.
std::vector<std::pair<std::string, ControlRect>> controls_drawn(ImGuiContext* context);

// The GUI windows of the popups and menus open in `context`, outermost first.
std::vector<std::string> open_popups(ImGuiContext* context);

}  // namespace tavio
