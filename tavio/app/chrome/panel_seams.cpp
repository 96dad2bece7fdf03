#include "tavio/app/chrome/panel_seams.h"

namespace tavio {

bool metrics_editor_open(const App&, platform::WindowId) { return false; }

void media_offset_control(App&, const GuiText&, platform::WindowId, std::vector<Action>&) {}
void metrics_editor_window(App&, const GuiText&, platform::WindowId, std::vector<Action>&) {}

}  // namespace tavio
