// The export dialog's frame: its heading with the close button, the group's name, the body in
// its scroll area, then by kind the photo note and footer, the clip list and its footer, or
// the range's status line and the video footer. A button pressed in a frame leaves the
// request for the launch after the pass and closes the dialog.

#include <imgui.h>

#include <fmt/format.h>

#include "present/export/clip_planning.h"
#include "present/export/export_dialog_texts.h"
#include "present/export/export_range.h"
#include "tavio/app/core/app.h"
#include "tavio/app/widgets/floating_panel_frame.h"
#include "tavio/app/export/export_dialog_body.h"
#include "tavio/app/export/export_dialog_widgets.h"
#include "tavio/app/export/export_dialog_window.h"
#include "tavio/app/widgets/traced_items.h"

namespace tavio {
namespace {

using namespace export_ui;
using present::ExportDialogState;

// "Export…" in the main button's colour, usable only when `enabled`.
bool export_button(bool enabled, const char* hover) {
  // The button sits inside BeginDisabled so it is drawn greyed out. The result is still ANDed with
  // `enabled` below, so a disabled button never counts as pressed. The hover text comes after
  // EndDisabled, because export_hover reads the flags recorded for this button.
  ImGui::BeginDisabled(!enabled);
  ImGui::PushStyleColor(ImGuiCol_Button, kMainButtonFill);
  const bool clicked = traced_button("Export…");
  ImGui::PopStyleColor();
  ImGui::EndDisabled();
  export_hover(hover);
  return clicked && enabled;
}

bool cancel_button() {
  // SameLine puts Cancel to the right of the Export… button drawn just before it, so every footer
  // draws export_button first.
  ImGui::SameLine();
  return traced_button("Cancel");
}

std::optional<ExportRequest> heading_row(const ExportDialogState& state, const GuiText& text) {
  std::optional<ExportRequest> request;
  {
    // The 18-point font applies only inside this block, and the × width is measured in it. For
    // example, with a content max of 400, a 12-point × and a frame padding of 4, the width is 20
    // and the button starts at 380. The max with 0 keeps a narrow window from giving a negative
    // offset.
    FontScope font(text, proportional(18.0f));
    traced_label(present::export_dialog_heading(state).c_str());
    const float width = ImGui::CalcTextSize("×").x + ImGui::GetStyle().FramePadding.x * 2;
    ImGui::SameLine(std::max(ImGui::GetWindowContentRegionMax().x - width, 0.0f));
    if (traced_button("×##export-close")) request = export_request::Close{};
    export_hover("Close");
  }
  // Drawn after the font scope has ended, so the group name uses the normal font.
  traced_label(state.group_name.c_str());
  return request;
}

std::optional<ExportRequest> photo_rows(const ExportDialogState& state) {
  // Every kind other than Video reaches here, so anything that is not AllPhotos is treated as the
  // single photo at the playhead.
  const bool all = state.kind == present::ExportKind::AllPhotos;
  traced_label(all ? "Each photo keeps its own name and time" : "JPEG, with the metrics overlay baked in");
  if (export_button(true, all ? "Choose a folder, then write every photo into it"
                              : "Choose where to save, then write the photo")) {
    return export_request::Photos{present::build_photo_export_settings(state), all};
  }
  // Export returns early, so in the frame where Export was pressed, Cancel is not drawn.
  if (cancel_button()) return export_request::Close{};
  return std::nullopt;
}

std::optional<ExportRequest> clip_rows(ExportDialogState& state) {
  present::maneuver_clip_plans(state);
  const std::optional<base::Result<present::ExportSettings>> validated = present::validate_clip_export(state);
  const present::RangeLine line = present::clip_list_line(state, validated);
  if (line.error) {
    error_text(line.text);
  } else {
    weak_text(line.text);
  }
  std::optional<ExportRequest> request;
  // `validated` may be absent or hold a Result. Export is usable only when it exists, is ok, and
  // the chosen plan has at least one clip.
  const bool usable = validated && validated->ok() && !present::chosen_clip_plan(state).clips.empty();
  if (export_button(usable, "Choose a folder, then write every clip into it")) {
    // Dereferences both the optional and the Result, which `usable` has already checked.
    request = export_request::Clips{**validated, present::chosen_clip_plan(state).clips};
  }
  // Cancel is assigned after Export, so a Close request set here replaces any request set above.
  if (cancel_button()) request = export_request::Close{};
  // The note on skipped maneuvers appears below the buttons, and only when one is returned.
  if (const std::optional<std::string> skipped = present::skipped_maneuvers_line(state)) traced_label(skipped->c_str());
  return request;
}

std::optional<ExportRequest> video_rows(const ExportDialogState& state) {
  const base::Result<present::ExportSettings> validated = present::validate_export_range(state);
  const present::RangeLine status = present::export_status_line(state, validated);
  if (status.error) {
    error_text(status.text);
  } else {
    traced_label(status.text.c_str());
  }
  std::optional<ExportRequest> request;
  // Export is enabled only when the range validates. The settings copied below are that validated
  // Result's value.
  if (export_button(validated.ok(), "Choose where to save, then start the export")) {
    present::ExportSettings settings = *validated;
    // The save dialog suggests the dialog's own file name.
    settings.output_path = state.default_file_name;
    // The true flag makes launch_video open the save dialog, suggesting only the file-name part of
    // output_path.
    request = export_request::Video{std::move(settings), true};
  }
  if (cancel_button()) request = export_request::Close{};
  return request;
}

// One frame of the dialog; the request a button left, if any.
std::optional<ExportRequest> export_dialog_frame(ExportDialogState& state, const GuiText& text, const DialogSize& size) {
  // The heading's close request is kept unless a footer button also produced a request; in that
  // case the footer's request replaces it.
  std::optional<ExportRequest> request = heading_row(state, text);
  // EndChild is called whether or not BeginChild returned true, as ImGui requires, so it sits
  // outside the if.
  if (ImGui::BeginChild("export-body", ImVec2(size.width, size.scroll_height))) export_dialog_body(state, text);
  ImGui::EndChild();
  note_item("export-body");
  std::optional<ExportRequest> footer;
  // Non-video kinds get the photo footer. A video dialog with a clip source gets the clip list;
  // otherwise it gets the single-range footer.
  if (state.kind != present::ExportKind::Video) {
    footer = photo_rows(state);
  } else if (state.clip_source) {
    footer = clip_rows(state);
  } else {
    footer = video_rows(state);
  }
  if (footer) request = std::move(footer);
  return request;
}

}  // namespace

bool export_dialog_open(const App& app) { return app.export_dialog.has_value(); }

void export_dialog_panel(App& app, const GuiText& text, bool escape_allowed) {
  // With no dialog, nothing is drawn and no request can arise.
  if (!app.export_dialog) return;
  std::optional<ExportRequest> request;
  // The lambda captures `request` by reference, so a button request made inside the frame reaches
  // the code below. Closing the popup in the same pass ends the dialog at once.
  const bool open = floating_panel_frame("export-dialog", escape_allowed, [&](const DialogSize& size) {
    request = export_dialog_frame(app.export_dialog->state, text, size);
    if (request) ImGui::CloseCurrentPopup();
  });
  // When the panel reports itself closed without any button request, that is treated as a Close,
  // so the dialog state is still cleared below.
  if (!open && !request) request = export_request::Close{};
  if (!request) return;
  // The request is stored, not launched, together with the dialog's key.
  // start_export_request(App&) runs it after the pass. The key is read here before reset()
  // destroys the dialog.
  app.pending_export = PendingExportRequest{std::move(*request), app.export_dialog->key};
  app.export_dialog.reset();
}

}  // namespace tavio
