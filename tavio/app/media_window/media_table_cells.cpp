/*
 * Draws one cell of a media table row with Dear ImGui, chosen by column id, in a 12-point
 * proportional font. Plain text cells go through coloured_text, and the time, offset and duration
 * cells go through media_cell_label, which right-aligns the text and reports hover, so their
 * tooltips show only then. The kind cell paints a framed glyph into the window's draw list over a
 * dummy item that reserves its space. A missing file's status cell offers a Locate… button whose
 * click copies the row's missing-file facts into the caller's `locate`.
 */
#include "tavio/app/media_window/media_table_cells.h"

#include <imgui.h>

#include <algorithm>
#include <string_view>

#include "present/media_window/media_cell_texts.h"
#include "present/media_window/media_table_model.h"
#include "tavio/app/widgets/control_places.h"
#include "tavio/app/widgets/hover_text.h"

namespace tavio {
namespace {

constexpr ImU32 kSelectedText = IM_COL32(245, 245, 245, 255);
constexpr ImU32 kDimText = IM_COL32(150, 150, 150, 255);
constexpr ImU32 kNameText = IM_COL32(225, 225, 225, 255);
constexpr ImU32 kWarning = IM_COL32(235, 180, 90, 255);
constexpr ImU32 kOffsetText = IM_COL32(150, 190, 230, 255);

// Secondary text takes the bright selected colour on a selected row, the grey otherwise.
ImU32 dim(const MediaCellContext& cell) { return cell.selected ? kSelectedText : kDimText; }

void coloured_text(std::string_view text, ImU32 colour) {
  // Aligning to frame padding lines the text up vertically with framed widgets in the same row;
  // the colour is pushed and popped around this one item.
  ImGui::AlignTextToFramePadding();
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
}

// A right-aligned text; gives whether it is hovered.
bool media_cell_label(std::string_view text, ImU32 colour) {
  const float width = ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
  // Shifts the cursor by the spare width, clamped at 0 so text wider than the cell starts at its
  // left edge; e.g. 100 px available and 40 px of text shifts 60 px.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(ImGui::GetContentRegionAvail().x - width, 0.0f));
  coloured_text(text, colour);
  return ImGui::IsItemHovered();
}

void kind_glyph(ImDrawList& list, ImVec2 centre, present::MediaRowKind kind, ImU32 colour) {
  // Offsets are in pixels from the frame's centre.
  auto at = [&](float x, float y) { return ImVec2(centre.x + x, centre.y + y); };
  // Video is a right-pointing filled triangle, Image a dot over a filled peak, Audio three
  // vertical lines of differing height; Unknown leaves only the frame.
  switch (kind) {
    case present::MediaRowKind::Video:
      list.AddTriangleFilled(at(-1.56f, -3.2f), at(-1.56f, 3.2f), at(2.6f, 0), colour);
      break;
    case present::MediaRowKind::Image:
      list.AddCircleFilled(at(-3, -1.8f), 1.3f, colour);
      list.AddTriangleFilled(at(-5, 3), at(0.5f, -0.4f), at(5, 3), colour);
      break;
    case present::MediaRowKind::Audio:
      list.AddLine(at(-2.6f, -2), at(-2.6f, 2), colour, 1.0f);
      list.AddLine(at(0, -3.4f), at(0, 3.4f), colour, 1.0f);
      list.AddLine(at(2.6f, -1.4f), at(2.6f, 1.4f), colour, 1.0f);
      break;
    case present::MediaRowKind::Unknown: break;
  }
}

void media_kind_cell(const present::MediaRow& row) {
  // Reserves a cell at least 1 px wide and 11 px high, moved down by half of the frame height's
  // excess over 11 so the glyph is centred vertically in the row.
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (ImGui::GetFrameHeight() - 11.0f) * 0.5f);
  const ImVec2 min = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(width, 11.0f));
  const ImU32 colour = row.missing ? kWarning : kDimText;
  const ImVec2 centre(min.x + width * 0.5f, min.y + 5.5f);
  ImDrawList& list = *ImGui::GetWindowDrawList();
  // A 14 by 11 rounded frame around the centre; a missing file draws it in the warning colour.
  list.AddRect(ImVec2(centre.x - 7, centre.y - 5.5f), ImVec2(centre.x + 7, centre.y + 5.5f), colour, 2.0f, 0, 1.0f);
  kind_glyph(list, centre, row.kind, colour);
  hover_text(present::media_kind_word(row.kind));
}

void media_source_cell(const MediaCellContext& cell, const present::MediaRow& row) {
  // The width measure uses ImGui's current font, so the elision matches the 12-point font pushed
  // by media_table_cell.
  const std::string shown = present::fit_name_to_width(row.name, ImGui::GetContentRegionAvail().x, [](std::string_view t) {
    return ImGui::CalcTextSize(t.data(), t.data() + t.size()).x;
  });
  // Selection takes precedence over the missing file's warning colour.
  coloured_text(shown, cell.selected ? kSelectedText : row.missing ? kWarning : kNameText);
  hover_text(present::source_file_hover(row));
}

void media_status_cell(const MediaCellContext& cell, const present::MediaRow& row,
                       std::optional<present::MissingMediaFile>& locate) {
  // Only a row with `missing` engaged gets content, so the dereference below and the copy into
  // `locate` always hold a value.
  if (!row.missing) return;
  coloured_text("⚠", kWarning);
  ImGui::SameLine();
  // The button alone drops to 11 points; the scope restores the cell's font when the function
  // returns.
  FontScope font(cell.text, proportional(11.0f));
  if (ImGui::SmallButton("Locate…")) locate = row.missing;
  record_control("media-locate:" + row.name);
  hover_text(present::locate_hover(*row.missing));
}

}  // namespace

void media_table_cell(const MediaCellContext& cell, std::uint8_t column, const present::MediaRow& row,
                      std::optional<present::MissingMediaFile>& locate) {
  FontScope font(cell.text, proportional(12.0f));
  // Column ids not listed fall to default and draw nothing.
  switch (column) {
    case present::kKindColumn: media_kind_cell(row); break;
    case present::kSourceFileColumn: media_source_cell(cell, row); break;
    case present::kFormatColumn:
      if (row.format) coloured_text(*row.format, dim(cell));
      break;
    case present::kFileTimeColumn:
      // The file time is file_start shown in the row's own zone, whereas the event time below is
      // start shown in the window's event zone.
      if (media_cell_label(present::format_time_in_zone(row.file_start, row.zone), dim(cell))) {
        hover_text(present::file_time_hover(row));
      }
      break;
    case present::kOffsetColumn:
      // An empty offset text leaves the cell blank and gives it no tooltip.
      if (const std::string text = present::offset_cell_text(row.offset); !text.empty()) {
        if (media_cell_label(text, cell.selected ? kSelectedText : kOffsetText)) hover_text(present::kOffsetCellHover);
      }
      break;
    case present::kEventTimeColumn:
      if (media_cell_label(present::format_time_in_zone(row.start, cell.event_zone), dim(cell))) {
        hover_text(present::event_time_hover(row, cell.event_zone));
      }
      break;
    case present::kDurationColumn:
      // The duration has no tooltip, so the hover result is ignored.
      media_cell_label(present::duration_cell_text(row.duration), dim(cell));
      break;
    case present::kStatusColumn: media_status_cell(cell, row, locate); break;
    default: break;
  }
}

}  // namespace tavio
