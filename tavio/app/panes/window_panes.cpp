#include "tavio/app/panes/window_panes.h"

#include "tavio/app/chrome/missing_media_bar.h"

namespace tavio {
namespace {

constexpr const char* kWelcomeText =
    "Orvan Tavio v3\n"
    "\n"
    "Open a .tvd3 or .tvd2 document to begin\n"
    "Save one from Orvan Tavio v2 — v3 cannot create documents yet\n"
    "(File > Open…, Ctrl+O)";

}  // namespace

// The panes' bodies are not drawn yet; an empty window greets the user.
void draw_window_panes(const PaneAreaInputs& inputs) {
  if (inputs.document_open || inputs.pending_load) return;
  ImGui::SetCursorPos(ImGui::GetStyle().WindowPadding);
  locate_missing_media_block(inputs.text, kWelcomeText, inputs.missing_media, inputs.actions);
}

}  // namespace tavio
