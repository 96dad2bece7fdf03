/*
 * Turns a photo export's reply into its summary panel. photo_export_summary_lines derives the
 * texts from either the error text or the outcome, and photo_export_summary_text draws them with
 * ImGui each frame, reporting through `close` when a button ended the panel.
 */
#include "tavio/app/export/photo_export_summary.h"

#include <imgui.h>

#include <fmt/format.h>

#include "base/utf8.h"
#include "tavio/app/widgets/control_places.h"
#include "tavio/platform/shell.h"

namespace tavio {

PhotoExportSummaryLines photo_export_summary_lines(const PhotoExportReply& summary) {
  PhotoExportSummaryLines lines;
  // An error reply gets only a heading and a detail, so it shows no skipped line and no "Show in
  // Folder" button.
  if (const auto* error = std::get_if<std::string>(&summary)) {
    lines.heading = "The photo export failed";
    lines.detail = *error;
    return lines;
  }
  const PhotoExportSummary& outcome = std::get<PhotoExportSummary>(summary);
  lines.heading = outcome.exported == 1 ? std::string("Exported 1 photo")
                                        : fmt::format("Exported {} photos", outcome.exported);
  lines.detail = base::utf8_lossy(outcome.folder.string());
  // Only a positive count adds the line: 1 gives the singular wording, and 3 gives "Skipped 3
  // photos: this build cannot decode them."
  if (outcome.skipped > 0) {
    lines.skipped = outcome.skipped == 1
                        ? std::string("Skipped 1 photo: this build cannot decode it.")
                        : fmt::format("Skipped {} photos: this build cannot decode them.", outcome.skipped);
  }
  // An outcome that wrote nothing still names its folder in the detail but offers no button for
  // it.
  if (outcome.exported > 0) lines.show_folder = outcome.folder;
  return lines;
}

void photo_export_summary_text(const PhotoExportReply& summary, bool& close, const GuiText& text) {
  const PhotoExportSummaryLines lines = photo_export_summary_lines(summary);
  // A zero-height spacer 360 wide holds the panel at that minimum width.
  ImGui::Dummy(ImVec2(360.0f, 0.0f));
  {
    FontScope heading(text, proportional(16.0f));
    ImGui::TextUnformatted(lines.heading.c_str());
  }
  ImGui::Dummy(ImVec2(0.0f, 6.0f));
  ImGui::TextWrapped("%s", lines.detail.c_str());
  if (lines.skipped) {
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    ImGui::TextUnformatted(lines.skipped->c_str());
  }
  ImGui::Dummy(ImVec2(0.0f, 12.0f));
  if (ImGui::Button("OK")) close = true;
  record_control("photo-summary-ok");
  if (lines.show_folder) {
    ImGui::SameLine();
    if (ImGui::Button("Show in Folder")) {
      platform::show_in_explorer(*lines.show_folder);
      close = true;
    }
  }
}

}  // namespace tavio
