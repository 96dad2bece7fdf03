// The modal that shows how the last photo export ended, in the application's dialog window,
// until the user dismisses it.
#include <imgui_internal.h>

#include "tavio/app/core/app.h"
#include "tavio/app/widgets/floating_panel_frame.h"
#include "tavio/app/widgets/popup_escape.h"
#include "tavio/app/chrome/panel_seams.h"
#include "tavio/app/chrome/photo_export_view.h"

namespace tavio {

bool photo_export_summary_open(const App& app) { return app.photo_export_status.has_value(); }

void clear_photo_export_summary(App& app) { app.photo_export_status.reset(); }

bool photo_export_summary_panel(App& app, const GuiText& text) {
  if (!app.photo_export_status) return false;
  const PhotoExportReply outcome = *app.photo_export_status;
  const ImGuiID popup = ImGui::GetID("photo-export-summary");
  if (!begin_floating_modal("photo-export-summary")) return false;
  bool dismiss = false;
  photo_export_summary_body(outcome, dismiss, text);
  const ImGuiIO& io = ImGui::GetIO();
  const bool no_popup = !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
  if (no_popup && !io.KeyCtrl && !io.KeyShift && !io.KeyAlt && !io.KeySuper && escape_pressed()) {
    dismiss = true;
    // No later Escape handler of this frame sees it.
    consume_escape();
  }
  if (backdrop_clicked()) dismiss = true;
  // A control inside may have asked the toolkit to close it.
  const bool closed_inside = !ImGui::IsPopupOpen(popup, ImGuiPopupFlags_AnyPopupLevel);
  if (dismiss && !closed_inside) ImGui::CloseCurrentPopup();
  dismiss = dismiss || closed_inside;
  ImGui::EndPopup();
  return dismiss;
}

}  // namespace tavio
