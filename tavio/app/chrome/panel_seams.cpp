#include "tavio/app/chrome/panel_seams.h"

namespace tavio {

bool export_dialog_open(const App&) { return false; }

void media_offset_control(App&, const GuiText&, platform::WindowId, std::vector<Action>&) {}

void export_dialog_panel(App&, const GuiText&, bool) {}

}  // namespace tavio
