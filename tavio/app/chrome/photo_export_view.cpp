#include "tavio/app/chrome/photo_export_view.h"

#include <fmt/format.h>

#include <variant>

#include "tavio/app/app.h"
#include "tavio/app/chrome/control_places.h"

namespace tavio {

std::optional<RunningPhotoExportView> running_photo_export(const App&) { return std::nullopt; }

// Until the photo export brings its own summary texts: what ended, and "OK".
void photo_export_summary_body(const PhotoExportReply& outcome, bool& dismiss, const GuiText&) {
  if (const auto* summary = std::get_if<PhotoExportSummary>(&outcome)) {
    ImGui::TextUnformatted(summary->exported == 1 ? "Exported 1 photo"
                                                  : fmt::format("Exported {} photos", summary->exported).c_str());
    ImGui::TextDisabled("%s", summary->folder.string().c_str());
  } else {
    ImGui::TextUnformatted("The photo export failed");
    ImGui::TextWrapped("%s", std::get<std::string>(outcome).c_str());
  }
  if (ImGui::Button("OK")) dismiss = true;
  record_control("photo-summary-ok");
}

}  // namespace tavio
