/*
 * Draws a document window's pane area. With no document and no load pending it shows the welcome
 * text in the missing-media block; otherwise it draws the panes over the central rectangle, using
 * the remembered or a single empty layout while the load is pending.
 */
#include "tavio/app/chrome/window_panes.h"

#include "tavio/app/core/app.h"
#include "tavio/app/chrome/missing_media_bar.h"
#include "tavio/app/panes/pane_area.h"

namespace tavio {
namespace {

constexpr const char* kWelcomeText =
    "Orvan Tavio v3\n"
    "\n"
    "Open a .tvd3 or .tvd2 document to begin\n"
    "Save one from Orvan Tavio v2 — v3 cannot create documents yet\n"
    "(File > Open…, Ctrl+O)";

// What a window shows while its document loads: its remembered layout, else one empty pane.
present::Layout loading_layout(const App& app, platform::WindowId id) {
  const auto found = app.windows.find(id);
  if (found != app.windows.end() && found->second.remembered_layout) {
    return present::Layout::from_persisted(*found->second.remembered_layout);
  }
  return present::Layout::single_pane(present::PaneKind::Empty);
}

}  // namespace

void draw_window_panes(const PaneAreaInputs& inputs) {
  if (!inputs.document_open && !inputs.pending_load) {
    ImGui::SetCursorPos(ImGui::GetStyle().WindowPadding);
    locate_missing_media_block(inputs.text, kWelcomeText, inputs.missing_media, inputs.actions);
    return;
  }
  std::optional<present::Layout> loading;
  if (!inputs.document_open) loading = loading_layout(inputs.app, inputs.window);
  // Corners become origin and size. Example: min (0, 30) and max (800, 570) give {0, 30, 800,
  // 540}.
  const present::Rect area{inputs.min.x, inputs.min.y, inputs.max.x - inputs.min.x, inputs.max.y - inputs.min.y};
  draw_pane_area(inputs.app, area, inputs.window, build_pane_area_data(inputs.app, std::move(loading)),
                 inputs.actions);
}

}  // namespace tavio
