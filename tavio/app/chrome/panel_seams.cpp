#include "tavio/app/chrome/panel_seams.h"

namespace tavio {

bool metrics_editor_open(const App&, platform::WindowId) { return false; }

void metrics_editor_window(App&, const GuiText&, platform::WindowId, std::vector<Action>&) {}

}  // namespace tavio
