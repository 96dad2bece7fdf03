/*
 * Reports the export dialog as never open, and draws nothing for it.
 */
#include "tavio/app/chrome/panel_seams.h"

namespace tavio {

bool export_dialog_open(const App&) { return false; }

void export_dialog_panel(App&, const GuiText&, bool) {}

}  // namespace tavio
