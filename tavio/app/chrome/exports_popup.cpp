/*
 * Draws the body of the exports popup. It shows a heading, the running photo export's row, then a
 * scrolling list of the export queue's lines with a footer. present::export_panel_lines supplies
 * the queue's lines as a variant of batch headers, batch counts and job rows. Every row and the
 * footer write the user's clicks into one ExportPanelRequests for the frame, and
 * apply_export_panel_requests hands that record to the ExportQueueControl only after the list and
 * footer are drawn, so a frame's requests take effect together. ExportQueueRequests forwards those
 * calls to the queue and opens the desktop file manager for a path.
 */
#include "tavio/app/chrome/exports_popup.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <fmt/format.h>

#include "tavio/app/widgets/control_places.h"
#include "tavio/platform/shell.h"

namespace tavio {
namespace {

// Text colour for a failed job's note and for a batch's failed count.
constexpr ImU32 kFailureRed = IM_COL32(230, 120, 120, 255);
constexpr float kBarWidth = 120.0f;
constexpr float kBatchIndent = 12.0f;
// Cap on the list's height; rows beyond it scroll inside the child window.
constexpr float kListMaxHeight = 320.0f;

// A turning arc for work whose size is not known yet.
void spinner() {
  // The arc fits a square one text line high, reserved by the Dummy so that later items on the
  // line go after it.
  const float side = ImGui::GetTextLineHeight();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(side, side));
  const ImVec2 centre(at.x + side / 2, at.y + side / 2);
  // The start angle advances 6 radians per second of GUI time, and the arc spans 4 radians, drawn
  // with 12 segments.
  const float start = static_cast<float>(ImGui::GetTime()) * 6.0f;
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->PathArcTo(centre, side * 0.4f, start, start + 4.0f, 12);
  list->PathStroke(ImGui::GetColorU32(ImGuiCol_Text), ImDrawFlags_None, 2.0f);
}

void progress_bar(float fraction) {
  // The overlay text is the fraction as a whole percentage: 0.426 reads "43%".
  ImGui::ProgressBar(fraction, ImVec2(kBarWidth, 0), fmt::format("{:.0f}%", fraction * 100.0f).c_str());
}

// The pushed id keeps several ✖ buttons in one window distinct, and the same id is the name
// record_control stores; a null `hover` means no tooltip.
bool cancel_button(const std::string& id, const char* hover) {
  ImGui::PushID(id.c_str());
  const bool clicked = ImGui::SmallButton("✖");
  record_control(id);
  if (hover != nullptr && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", hover);
  ImGui::PopID();
  return clicked;
}

void photo_export_row(const RunningPhotoExportView& photo) {
  const present::PhotoExportLine line = present::photo_export_line(photo.label, photo.photos, *photo.progress);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(line.title.c_str());
  ImGui::SameLine();
  // While cancelling, the row shows only the title and "cancelling…", with no bar and no cancel
  // button; without a known fraction a spinner stands in for the bar.
  if (line.cancelling) {
    ImGui::TextUnformatted("cancelling…");
    return;
  }
  if (line.fraction) {
    progress_bar(*line.fraction);
    ImGui::SameLine();
    ImGui::TextDisabled("%s", line.done_text.c_str());
  } else {
    spinner();
  }
  ImGui::SameLine();
  // This cancel goes straight to the shared progress object, not through the frame's requests.
  if (cancel_button("photo-export-cancel", nullptr)) photo.progress->request_cancel();
}

void batch_header_row(const GuiText& text, const present::BatchHeaderLine& line,
                      present::ExportPanelRequests& requests) {
  // Pushing the batch number scopes this header's label and controls to the batch.
  ImGui::PushID(static_cast<int>(line.batch));
  ImGui::AlignTextToFramePadding();
  {
    FontScope font(text, strong(14.0f));
    ImGui::TextUnformatted(line.label.c_str());
  }
  // The bar, finished text and cancel appear only when the header has a fraction; a click stores
  // the batch in requests.cancel_batch, and a later click in the same frame would overwrite it.
  if (line.fraction) {
    ImGui::SameLine();
    progress_bar(*line.fraction);
    ImGui::SameLine();
    ImGui::TextUnformatted(line.finished_text.c_str());
    ImGui::SameLine();
    if (cancel_button(fmt::format("batch-cancel-{}", line.batch), "Cancel the rest of this batch")) requests.cancel_batch = line.batch;
  }
  ImGui::PopID();
}

void counts_row(const present::BatchCountsLine& line) {
  ImGui::TextDisabled("%s", line.done.c_str());
  if (!line.failed.empty()) {
    ImGui::SameLine();
    ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(kFailureRed), "%s", line.failed.c_str());
  }
  // Done is always shown; cancelled and waiting follow on the same line, each only when not empty.
  for (const std::string* part : {&line.cancelled, &line.waiting}) {
    if (part->empty()) continue;
    ImGui::SameLine();
    ImGui::TextDisabled("%s", part->c_str());
  }
}

void job_row(const present::JobLine& line, present::ExportPanelRequests& requests) {
  using Status = present::JobLine::Status;
  ImGui::PushID(static_cast<int>(line.job));
  // Rows inside a batch are indented under its header, and the Unindent below must match this.
  if (line.in_batch) ImGui::Indent(kBatchIndent);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(line.label.c_str());
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", line.output.string().c_str());
  ImGui::SameLine();
  switch (line.status) {
    case Status::Progress:
      progress_bar(line.fraction);
      ImGui::SameLine();
      ImGui::TextDisabled("%s", line.note.c_str());
      // The tooltip belongs to the note item, so it appears only while the note is hovered and the
      // line carries a time estimate.
      if (line.time_estimate && ImGui::IsItemHovered()) {
        ImGui::SetTooltip("Estimated from the frames encoded so far, averaged over the whole job");
      }
      break;
    case Status::Spinner:
      spinner();
      break;
    case Status::Failed:
      ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(kFailureRed), "%s", line.note.c_str());
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", line.error.c_str());
      break;
    case Status::Done:
      ImGui::TextUnformatted(line.note.c_str());
      ImGui::SameLine();
      // The click only records the path; the folder opens when the requests are applied.
      if (ImGui::SmallButton("Show in Folder")) requests.show = line.output;
      record_control(fmt::format("show-{}", line.job));
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", line.output.string().c_str());
      break;
    default:
      ImGui::TextUnformatted(line.note.c_str());
      break;
  }
  // Only cancellable jobs get a ✖, and its click stores the job number in requests.cancel_job.
  if (line.can_cancel) {
    ImGui::SameLine();
    if (cancel_button(fmt::format("job-cancel-{}", line.job), nullptr)) requests.cancel_job = line.job;
  }
  if (line.in_batch) ImGui::Unindent(kBatchIndent);
  ImGui::PopID();
}

void export_queue_footer(const present::ExportPanelFooter& footer, present::ExportPanelRequests& requests) {
  if (footer.clear_finished) {
    if (ImGui::Button("Clear finished")) requests.clear_finished = true;
    record_control("clear-finished");
    if (footer.cancel_all) ImGui::SameLine();
  }
  if (footer.cancel_all) {
    if (ImGui::Button("Cancel all")) requests.cancel_all = true;
    record_control("cancel-all");
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Stop the running export and drop everything waiting");
  }
}

void export_queue_list(const GuiText& text, const present::ExportQueue& queue, present::ExportQueueControl& control) {
  const std::vector<present::ExportPanelLine> lines = present::export_panel_lines(queue, present::ExportClock::now());
  present::ExportPanelRequests requests;
  // The height is the row count times a framed row's height, capped at kListMaxHeight: at 23
  // points a row, 5 rows give 115 and 20 rows give 460, cut to 320.
  const float rows_height = static_cast<float>(lines.size()) * ImGui::GetFrameHeightWithSpacing();
  const float height = std::min(kListMaxHeight, rows_height);
  // The list is as wide as its widest row was in the last frame, so the popup, which fits its
  // contents, shows every row whole (a done job's button last among them).
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID width_key = ImGui::GetID("export-queue-list-width");
  // The stored width starts at 0, so the first frame uses the available width; after that the list
  // takes the wider of the two.
  const float width = std::max(storage->GetFloat(width_key, 0.0f), ImGui::GetContentRegionAvail().x);
  if (ImGui::BeginChild("export-queue-list", ImVec2(width, height), false)) {
    for (const present::ExportPanelLine& line : lines) {
      if (const auto* header = std::get_if<present::BatchHeaderLine>(&line)) {
        batch_header_row(text, *header, requests);
      } else if (const auto* counts = std::get_if<present::BatchCountsLine>(&line)) {
        ImGui::Indent(kBatchIndent);
        counts_row(*counts);
        ImGui::Unindent(kBatchIndent);
      } else {
        job_row(std::get<present::JobLine>(line), requests);
      }
    }
    // The scrollbar's width is added only when the rows overflow the cap, because the scrollbar
    // then takes part of the child's width.
    const float scrollbar = rows_height > height ? ImGui::GetStyle().ScrollbarSize : 0.0f;
    // CursorMaxPos.x minus the window's left edge is how far the widest row reached this frame; it
    // is stored for the next frame's width.
    storage->SetFloat(width_key, ImGui::GetCurrentWindow()->DC.CursorMaxPos.x - ImGui::GetWindowPos().x + scrollbar);
  }
  ImGui::EndChild();
  // The footer is drawn after the child so that it stays visible under a scrolled list, and its
  // requests join the rows' before anything is applied.
  export_queue_footer(present::export_panel_footer(queue), requests);
  present::apply_export_panel_requests(requests, control);
}

}  // namespace

// Opens the platform's file manager at the path; the queue is not involved.
void ExportQueueRequests::show_in_folder(const std::filesystem::path& path) { platform::show_in_explorer(path); }

void exports_popup(const GuiText& text, const present::ExportQueue* queue,
                   const std::optional<RunningPhotoExportView>& photo, present::ExportQueueControl* control) {
  {
    FontScope font(text, proportional(11.0f));
    ImGui::TextDisabled("Exports");
  }
  // The photo row dereferences its progress object, so the row is drawn only when that object is
  // present.
  if (photo && photo->progress) photo_export_row(*photo);
  // The queue list needs both the queue and its control; without either, only the photo row can
  // appear.
  if (queue != nullptr && control != nullptr) export_queue_list(text, *queue, *control);
}

}  // namespace tavio
