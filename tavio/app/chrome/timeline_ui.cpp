#include "tavio/app/chrome/timeline_ui.h"

namespace tavio {

// The timeline strip is not drawn yet: the panel stays as high as its padding.
void timeline_ui(App&, platform::WindowId, bool, std::vector<Action>&) {}

float timeline_height(const App&, platform::WindowId) { return 0.0f; }

}  // namespace tavio
