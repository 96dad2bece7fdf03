#include "tavio/app/chrome/panel_seams.h"

namespace tavio {

void window_options_bar(WindowPassInputs&, const GuiText&, const std::function<void(float)>& transport_bar) {
  transport_bar(ImGui::GetContentRegionAvail().x);
}

bool metrics_editor_open(const App&, platform::WindowId) { return false; }
bool add_comment_open(const App&, platform::WindowId) { return false; }
bool photo_export_summary_open(const App&) { return false; }

void media_offset_control(App&, const GuiText&, platform::WindowId, std::vector<Action>&) {}
void metrics_editor_window(App&, const GuiText&, platform::WindowId, std::vector<Action>&) {}
void add_comment_panel(App&, const GuiText&, platform::WindowId, std::vector<Action>&) {}

bool photo_export_summary_panel(App&, const GuiText&) { return false; }
void clear_photo_export_summary(App&) {}

void settings_sections(App&, const GuiText&) {}

}  // namespace tavio
