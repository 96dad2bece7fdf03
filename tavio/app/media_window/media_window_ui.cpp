/*
 * Draws a media window's panels in one GUI pass by cutting the work area into strips: a header at
 * the top, a footer at the bottom, the interpretation bar just above the footer, and a central
 * panel filling what is left. The central panel shows either a centred empty-state message or the
 * file table, chosen from whether a document is open, a group is shown and it has rows. Button
 * clicks only set flags in the view's requests, and the footer reads the window's selection for
 * its count. While a drag is active, an overlay on the foreground draw list is drawn over every
 * panel.
 */
#include "tavio/app/media_window/media_window_ui.h"

#include <imgui.h>

#include <cmath>
#include <string>
#include <string_view>

#include "tavio/app/widgets/window_layout.h"
#include "tavio/app/media_window/media_group_header.h"
#include "tavio/app/media_window/media_table_ui.h"
#include "tavio/app/widgets/control_places.h"
#include "tavio/app/widgets/hover_text.h"

namespace tavio {
namespace {

// Each strip is 30 units tall. The central panel gets the work area minus all three strips, and
// media_window_panels clamps it so it never has a negative height.
constexpr float kHeaderHeight = 30.0f;
constexpr float kFooterHeight = 30.0f;
constexpr float kBarHeight = 30.0f;
constexpr ImU32 kGreyText = IM_COL32(140, 140, 140, 255);
constexpr ImU32 kEmptyStateText = IM_COL32(150, 150, 150, 255);
constexpr ImU32 kAcceptColour = IM_COL32(120, 160, 255, 255);
constexpr ImU32 kRefuseColour = IM_COL32(120, 120, 120, 255);

void grey_text(const GuiText& text, std::string_view line, float size) {
  FontScope font(text, proportional(size));
  ImGui::PushStyleColor(ImGuiCol_Text, kGreyText);
  ImGui::TextUnformatted(line.data(), line.data() + line.size());
  ImGui::PopStyleColor();
}

// A refusal disables the button and replaces its hover text, which still shows while disabled. The
// result is also masked by the refusal, so a refused button never reports a click.
bool import_button(const char* label, const std::optional<std::string_view>& refusal, std::string_view hover) {
  ImGui::BeginDisabled(refusal.has_value());
  const bool clicked = ImGui::Button(label);
  ImGui::EndDisabled();
  hover_text(refusal ? *refusal : hover, ImGuiHoveredFlags_AllowWhenDisabled);
  return clicked && !refusal;
}

void scan_progress_panel(const GuiText& text, const present::ImportProgressView& progress, bool& cancel) {
  // The flag is only ever set here, never cleared.
  if (ImGui::Button("Cancel")) cancel = true;
  hover_text(present::kCancelScanHover);
  ImGui::SameLine();
  // Only the Probing stage has a count to show. Other stages run on GUI time: at 2.0 s the bar
  // shows fmod(1.6, 1) = 0.6, so it refills every 1.25 s.
  const bool probing = progress.stage == present::ImportProgressView::Stage::Probing;
  // Without a count yet the bar moves to show the scan is alive.
  const float fraction = probing ? static_cast<float>(progress.fraction())
                                 : static_cast<float>(std::fmod(ImGui::GetTime() * 0.8, 1.0));
  ImGui::ProgressBar(fraction, ImVec2(160, 12), "");
  record_control("media-scan-progress");
  ImGui::SameLine();
  grey_text(text, present::scan_progress_text(progress), 11.0f);
}

void import_controls(MediaWindowView& view) {
  const MediaFrameSnapshot& snapshot = view.snapshot;
  // One refusal is computed and shared by both buttons, so they are always enabled or disabled
  // together.
  const std::optional<std::string_view> refusal =
      present::add_media_refusal(snapshot.document_open, snapshot.shown_group.has_value(), snapshot.import_owner);
  if (import_button("Add Media…", refusal, present::add_media_hover(snapshot.title))) view.requests.add_files = true;
  record_control("media-add-files");
  ImGui::SameLine();
  if (import_button("Add Folder…", refusal, present::kAddFolderHover)) view.requests.add_folder = true;
  record_control("media-add-folder");
  if (snapshot.shown_group) {
    ImGui::SameLine();
    grey_text(view.text, present::add_media_destination_text(snapshot.title), 11.0f);
  }
}

void footer_row(MediaWindowView& view) {
  const MediaFrameSnapshot& snapshot = view.snapshot;
  ImGui::AlignTextToFramePadding();
  // The progress panel replaces the buttons only when this window owns the import and a stage is
  // running. When another window owns the import, the buttons show here and the refusal decides
  // whether they are enabled.
  if (snapshot.import_owner == present::ImportOwner::ThisWindow &&
      snapshot.import.stage != present::ImportProgressView::Stage::None) {
    scan_progress_panel(view.text, snapshot.import, view.requests.cancel_scan);
  } else {
    import_controls(view);
  }
  // No label is drawn when selection_count_label gives none for this size.
  if (const std::optional<std::string> count = present::selection_count_label(view.window.selection.selected.size())) {
    FontScope font(view.text, proportional(11.0f));
    const float width = ImGui::CalcTextSize(count->c_str()).x;
    // Right-aligns the label. With a region edge at 600 and a width of 80 it starts at 520. The
    // clamp at 0 keeps a label wider than the window from starting at a negative offset.
    ImGui::SameLine(std::max(ImGui::GetWindowContentRegionMax().x - width, 0.0f));
    ImGui::PushStyleColor(ImGuiCol_Text, kGreyText);
    ImGui::TextUnformatted(count->c_str());
    ImGui::PopStyleColor();
  }
}

void empty_state_label(const GuiText& text, std::string_view message) {
  ImGui::Dummy(ImVec2(0, 16));
  FontScope font(text, proportional(13.0f));
  ImGui::PushStyleColor(ImGuiCol_Text, kEmptyStateText);
  std::size_t start = 0;
  // The loop condition `<=` means an empty message draws one empty line and a trailing '\n' draws
  // a final empty line. A missing '\n' (npos) is clamped to the end. For "a\nb" the lines are
  // [0,1) and [2,3), then start is 4 and the loop stops.
  while (start <= message.size()) {
    const std::size_t end = std::min(message.find('\n', start), message.size());
    const std::string_view line = message.substr(start, end - start);
    const float width = ImGui::CalcTextSize(line.data(), line.data() + line.size()).x;
    ImGui::SetCursorPosX(std::max((ImGui::GetWindowWidth() - width) * 0.5f, 0.0f));
    ImGui::TextUnformatted(line.data(), line.data() + line.size());
    start = end + 1;
  }
  ImGui::PopStyleColor();
}

}  // namespace

void sort_direction_arrow(ImDrawList& list, ImVec2 min, bool ascending) {
  const ImU32 colour = IM_COL32(230, 230, 230, 255);
  const float left = min.x + 1.0f;
  const float right = min.x + 8.0f;
  const float top = min.y + 2.0f;
  const float bottom = min.y + 7.0f;
  const float middle = min.x + 4.5f;
  if (ascending) {
    list.AddTriangleFilled(ImVec2(middle, top), ImVec2(right, bottom), ImVec2(left, bottom), colour);
  } else {
    list.AddTriangleFilled(ImVec2(left, top), ImVec2(right, top), ImVec2(middle, bottom), colour);
  }
}

void media_drop_overlay(const GuiText& text, bool refused, const std::string& answer) {
  ImDrawList& list = *ImGui::GetForegroundDrawList();
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  list.AddRectFilled(ImVec2(0, 0), size, IM_COL32(0, 0, 0, 170));
  const ImU32 colour = refused ? kRefuseColour : kAcceptColour;
  list.AddRect(ImVec2(6, 6), ImVec2(size.x - 6, size.y - 6), colour, 8.0f, 0, 2.0f);
  ImFont* font = text.font(proportional(15.0f));
  // A wrap width of FLT_MAX and zero leave the answer unwrapped, so its extent centres it exactly
  // on the display.
  const ImVec2 extent = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, answer.c_str());
  list.AddText(font, font->FontSize, ImVec2((size.x - extent.x) * 0.5f, (size.y - extent.y) * 0.5f), colour,
               answer.c_str());
}

void media_window_panels(MediaWindowView& view) {
  const PanelRect area = gui_work_area();
  // Each boundary is clamped to the one above it. For a work area 70 tall starting at 0:
  // header_bottom is 30, footer_top is 40, bar_top is max(10, 30) = 30. The bar then takes 30–40
  // and the central panel gets zero height.
  const float header_bottom = std::min(area.min.y + kHeaderHeight, area.max.y);
  const float footer_top = std::max(area.max.y - kFooterHeight, header_bottom);
  const float bar_top = std::max(footer_top - kBarHeight, header_bottom);

  begin_edge_panel("media-header", {area.min, ImVec2(area.max.x, header_bottom)}, false);
  media_group_header(view);
  ImGui::End();

  begin_edge_panel("media-footer", {ImVec2(area.min.x, footer_top), area.max}, true);
  footer_row(view);
  ImGui::End();

  begin_edge_panel("media-interpretation-bar", {ImVec2(area.min.x, bar_top), ImVec2(area.max.x, footer_top)}, true);
  // The bar's edit state comes from the window, while its state, slots, text and time come from
  // this pass's view.
  MediaBarView bar{view.bar, view.window.bar_edit, view.bar_slots, view.text, view.now};
  media_interpretation_bar(bar);
  ImGui::End();

  begin_fixed_panel("media-central", {ImVec2(area.min.x, header_bottom), ImVec2(area.max.x, bar_top)},
                    ImVec2(4, 4));
  const MediaFrameSnapshot& snapshot = view.snapshot;
  if (const auto message =
          present::media_empty_state(snapshot.document_open, snapshot.shown_group.has_value(), snapshot.rows().size())) {
    empty_state_label(view.text, *message);
  } else {
    media_table_area(view);
  }
  ImGui::End();

  // Drawn last so it covers the panels; a drop that is not accepted is drawn in the refuse colour.
  if (view.window.drag_active) media_drop_overlay(view.text, !snapshot.drop.accepted, snapshot.drop.text);
}

}  // namespace tavio
