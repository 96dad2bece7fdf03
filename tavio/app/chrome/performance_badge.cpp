/*
 * Draws the transport bar's performance badge and its readout popup. The badge's label shows the
 * frame-rate range and its tooltip a summary. A click opens a popup below the badge listing this
 * window's UI rate, each pane's peak draw time against the frame budget, and each media source's
 * rate. The badge returns its own rectangle to the transport layout.
 */
#include <cfloat>

#include "base/number_text.h"

#include "tavio/app/widgets/control_places.h"
#include "tavio/app/chrome/transport_controls.h"
#include "tavio/app/chrome/transport_texts.h"

namespace tavio {
namespace {

void dimmed_heading(const GuiText& text, const char* heading) {
  FontScope font(text, proportional(11.0f));
  ImGui::TextDisabled("%s", heading);
}

void readout_line(const ReadoutLine& line) {
  // Dimmed lines use the disabled text colour, and every line carries its own hover text.
  if (line.dimmed) {
    ImGui::TextDisabled("%s", line.text.c_str());
  } else {
    ImGui::TextUnformatted(line.text.c_str());
  }
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", line.hover.c_str());
}

}  // namespace

void performance_readout(const GuiText& text, const FrameStatistics& statistics) {
  dimmed_heading(text, "This window");
  ImGui::Text("UI %s fps", base::fixed_number(statistics.ui_fps, 1).c_str());
  // The budget is computed only when there are pane paints to measure against it.
  if (!statistics.pane_paints.empty()) {
    const FrameBudget budget = frame_budget(statistics);
    {
      FontScope font(text, proportional(11.0f));
      ImGui::TextDisabled("Pane draw time — peak of the last second / %u µs", budget.micros);
    }
    for (const PanePaint& pane : statistics.pane_paints) readout_line(pane_paint_line(pane, budget));
  }
  ImGui::Separator();
  dimmed_heading(text, "This document");
  for (const SourceRate& source : statistics.sources) readout_line(source_rate_line(source));
  if (statistics.sources.empty()) ImGui::TextDisabled("No media sources");
}

ControlRect performance_badge(const GuiText& text, const FrameStatistics& statistics) {
  bool clicked = false;
  {
    FontScope font(text, kTransportGlyphFont);
    // The id leaves out the rates: they change from frame to frame, and a click whose press
    // and release see two ids is lost.
    clicked = ImGui::Button((frame_rate_range_label(statistics) + "###performance").c_str());
  }
  const ControlRect rect = last_item_rect();
  record_control("performance");
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", performance_summary_text(statistics).c_str());
  // The popup opens below the badge in the frame it is clicked and is then drawn by BeginPopup
  // while it stays open.
  open_popup_below_on_click("performance-readout", clicked);
  // The popup is at least 240 points wide and grows with its contents.
  ImGui::SetNextWindowSizeConstraints(ImVec2(240.0f, 0.0f), ImVec2(FLT_MAX, FLT_MAX));
  if (ImGui::BeginPopup("performance-readout")) {
    performance_readout(text, statistics);
    ImGui::EndPopup();
  }
  return rect;
}

}  // namespace tavio
