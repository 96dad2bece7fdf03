#pragma once
// The modal frame the application's export dialog is shown in: sized to the window, dimming
// the rest of it, closed by a click on the backdrop or by Escape while it is foremost.

#include <functional>
#include <optional>

#include <imgui.h>

namespace tavio {

// Floating panels' look.
inline constexpr ImU32 kFloatingPanelFill = IM_COL32(32, 32, 32, 255);
inline constexpr ImU32 kFloatingPanelBorder = IM_COL32(64, 64, 64, 255);
inline constexpr ImU32 kModalDim = IM_COL32(0, 0, 0, 100);
inline constexpr float kFloatingPanelRounding = 10.0f;
inline constexpr float kFloatingPanelMargin = 16.0f;

// What the dialog's body gets of a window whose GUI area is `area` points.
struct DialogSize {
  float width = 1;
  float height = 1;
  float scroll_height = 48;  // of the body's scrolling part
};
DialogSize export_dialog_size(ImVec2 area);

// Whether Escape was pressed in this frame.
bool escape_pressed();

// Opens (when needed) and begins modal `id` centred over the window with the floating panels'
// look, dimming the rest; `width` fixes the content's width (none: the content's), `max_height`
// bounds the panel's height, which follows the content unless `fixed_height` holds it at
// `max_height`. False when it is not shown; else end it with ImGui::EndPopup.
bool begin_floating_modal(const char* id, std::optional<float> width = std::nullopt,
                          std::optional<float> max_height = std::nullopt, bool fixed_height = false);

// Inside an open modal: a click in this frame outside it, unless on a popup it opened.
bool backdrop_clicked();

// Shows modal `id` with `body` in it; false once it closed in this frame (backdrop clicked, or
// Escape pressed while `escape_allowed`), true while it stays open.
bool floating_panel_frame(const char* id, bool escape_allowed, const std::function<void(const DialogSize&)>& body);

}  // namespace tavio
