#pragma once
// Where the named controls of a GUI context were drawn in its latest pass: the popups and
// panels record their buttons and fields here, and headless tests click them by name.

#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>

#include "tavio/app/chrome/transport_controls.h"

namespace tavio {

// Records the last item's rectangle under `name` for the current context and pass.
void record_control(std::string_view name);

// The control's rectangle when `context`'s latest pass drew it.
std::optional<ControlRect> control_place(ImGuiContext* context, std::string_view name);

}  // namespace tavio
