/*
 * Lays out the media table with Dear ImGui: media_table_area sets up fixed-width columns from the
 * snapshot's visible column ids, then draws the frozen header row, the clipped body rows and,
 * after the table, the selection's context menu and the column chooser popup. Header and chooser
 * clicks don't take effect here: they are written into view.requests (sort key, header right
 * click, column flags, locate) for the pass to apply after the frame, while row clicks change
 * view.window.selection directly. The window keeps the layout it last set up, so widths the user
 * dragged are dropped only when the available width or the column set changes.
 */
#include "tavio/app/media_window/media_table_ui.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include <fmt/format.h>

#include "base/time/zones.h"
#include "tavio/app/widgets/control_places.h"
#include "tavio/app/widgets/menu_check_item.h"
#include "tavio/app/media_window/media_group_header.h"
#include "tavio/app/media_window/media_table_cells.h"

namespace tavio {
namespace {

using present::MediaColumnSpec;

constexpr float kHeaderRowHeight = 24.0f;
constexpr float kBodyRowHeight = 22.0f;
constexpr float kArrowSide = 9.0f;
constexpr const char* kColumnChooser = "media_column_chooser";
constexpr ImU32 kSortedHeader = IM_COL32(230, 230, 230, 255);
constexpr ImU32 kOtherHeader = IM_COL32(190, 190, 190, 255);

void header_cell(MediaWindowView& view, const MediaColumnSpec& column) {
  const present::MediaSort sort = view.window.sort;
  const bool sorted = column.sort_key == sort.key;
  ImGui::PushID(column.id);
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  // One invisible button covers the whole cell and takes both left and right clicks; the label and
  // arrow are then drawn straight into the draw list, so they take no input of their own.
  ImGui::InvisibleButton("##header", ImVec2(width, kHeaderRowHeight),
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
  record_control(std::string("media-column:") + std::string(column.name));
  // A left click asks for sorting only on a column that has a sort key.
  if (ImGui::IsItemClicked(ImGuiMouseButton_Left) && column.sort_key) view.requests.sort = column.sort_key;
  // A right click on any header opens the column chooser, which runs later in the same frame.
  if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) view.requests.header_right_clicked = true;
  if (const auto hover = present::media_header_hover_text(column.id, sort.key); hover && ImGui::IsItemHovered()) {
    ImGui::SetTooltip("%s", hover->c_str());
  }

  ImDrawList& list = *ImGui::GetWindowDrawList();
  ImFont* font = view.text.font(proportional(11.0f));
  const ImVec2 label = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, column.header.data(),
                                           column.header.data() + column.header.size());
  // Label, gap and arrow are placed as one run, and a right-aligned column ends the run at the
  // cell's right edge; e.g. width 120 with a 50 px sorted label gives 50 + 3 + 9 = 62, so the run
  // starts 58 px in.
  const float arrow = sorted ? kArrowSide : 0.0f;
  // The 3 px gap is only put between a non-empty label and the arrow.
  const float gap = sorted && !column.header.empty() ? 3.0f : 0.0f;
  const float total = label.x + gap + arrow;
  float x = column.right_aligned ? min.x + width - total : min.x;
  const float text_y = min.y + (kHeaderRowHeight - label.y) * 0.5f;
  list.AddText(font, font->FontSize, ImVec2(x, text_y), sorted ? kSortedHeader : kOtherHeader, column.header.data(),
               column.header.data() + column.header.size());
  x += label.x + gap;
  // x now sits just past the label and gap, where the arrow is drawn, centred vertically in the
  // header row.
  if (sorted) sort_direction_arrow(list, ImVec2(x, min.y + (kHeaderRowHeight - kArrowSide) * 0.5f), sort.ascending);
  ImGui::PopID();
}

// Gives whether a row was clicked with the secondary button (its files' menu opens).
bool body_rows(MediaWindowView& view) {
  bool secondary_click = false;
  const MediaFrameSnapshot& snapshot = view.snapshot;
  const std::vector<std::uint8_t>& visible = snapshot.visible_columns;
  MediaSelectionState& selection = view.window.selection;
  ImGuiListClipper clipper;
  // The clipper submits only the rows in view, each kBodyRowHeight tall.
  clipper.Begin(static_cast<int>(snapshot.rows().size()), kBodyRowHeight);
  // The row to scroll to is forced into the display range even when it is off screen, so
  // ScrollToItem below has an item to act on.
  if (view.scroll_row) {
    const int row = static_cast<int>(*view.scroll_row);
    clipper.ForceDisplayRangeByIndices(row, row + 1);
  }
  const ImGuiIO& io = ImGui::GetIO();
  while (clipper.Step()) {
    for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) {
      const MediaTableRow& row = snapshot.rows()[static_cast<std::size_t>(r)];
      ImGui::TableNextRow(ImGuiTableRowFlags_None, kBodyRowHeight);
      ImGui::TableSetColumnIndex(0);
      ImGui::PushID(r);
      const bool selected =
          std::find(selection.selected.begin(), selection.selected.end(), row.file) != selection.selected.end();
      // The selectable spans all columns and allows overlap, so widgets drawn over it in the same
      // row, such as the Locate… button, still take clicks.
      if (ImGui::Selectable("##row", selected,
                            ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowItemOverlap,
                            ImVec2(0, kBodyRowHeight))) {
        // Ctrl and Shift are passed with the full row order, so a click can toggle a row or extend
        // a range rather than only replace the selection.
        apply_row_click(snapshot.row_files(), selection, row.file, io.KeyCtrl, io.KeyShift);
      }
      record_control("media-row:" + row.row.name, selected);
      if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) {
        // A right click makes sure the row is selected and flags the click, so the files' menu
        // after the table opens for the selection.
        select_row_unless_selected(selection, row.file);
        secondary_click = true;
      }
      if (view.scroll_row && *view.scroll_row == static_cast<std::size_t>(r)) {
        ImGui::ScrollToItem(ImGuiScrollFlags_KeepVisibleEdgeY);
      }
      // c is the table position while visible[c] is the column id the cell draws.
      for (std::size_t c = 0; c < visible.size(); ++c) {
        ImGui::TableSetColumnIndex(static_cast<int>(c));
        // The row's selectable sits in the first cell; its text goes over it.
        if (c == 0) ImGui::SameLine(0, 0);
        media_table_cell({view.text, selected, snapshot.event_zone}, visible[c], row.row, view.requests.locate);
      }
      ImGui::PopID();
    }
  }
  return secondary_click;
}

void column_chooser(MediaWindowView& view) {
  // The popup opens in the frame of the header's right click and stays open on its own afterwards.
  if (view.requests.header_right_clicked) ImGui::OpenPopup(kColumnChooser);
  if (!ImGui::BeginPopup(kColumnChooser)) return;
  {
    FontScope font(view.text, proportional(11.0f));
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(190, 190, 190, 255));
    ImGui::TextUnformatted("Columns");
    ImGui::PopStyleColor();
  }
  // Starts from flags already requested this frame, else from the stored ones.
  present::OptionalColumnFlags flags = view.requests.columns.value_or(view.columns);
  for (const MediaColumnSpec& column : present::media_columns()) {
    // Columns with ids below kFormatColumn are always shown: they are drawn ticked and disabled.
    // The optional ones index the flags by id minus kFormatColumn, so kFormatColumn itself is
    // flags[0].
    const bool fixed = column.id < present::kFormatColumn;
    const std::string name(column.name);
    ImGui::BeginDisabled(fixed);
    const bool ticked = fixed || flags[column.id - present::kFormatColumn];
    const MenuCheckResponse response = menu_check_item({name.c_str(), ticked});
    record_control("media-column-choice:" + name, ticked);
    ImGui::EndDisabled();
    if (response.clicked && !fixed) {
      // Toggles the ticked state and puts the whole flag set in the requests; the pass saves it
      // after the frame.
      flags[column.id - present::kFormatColumn] = !ticked;
      view.requests.columns = flags;
    }
  }
  ImGui::EndPopup();
}

}  // namespace

void media_table_area(MediaWindowView& view) {
  const std::vector<std::uint8_t>& visible = view.snapshot.visible_columns;
  const ImGuiStyle& style = ImGui::GetStyle();
  // The scrollbar's width is kept out so the computed widths still fit when the vertical scrollbar
  // shows.
  const float available = ImGui::GetContentRegionAvail().x - style.ScrollbarSize;
  const std::vector<float> widths = present::media_column_widths(available, style.ItemSpacing.x, visible);
  // Widths the user dragged stay until the window's width or its columns change.
  const MediaTableLayout layout{available, visible};
  // The layout compares the available width and the visible column ids; any change drops the
  // widths kept in the table.
  if (view.window.table_layout != layout) {
    if (ImGuiTable* table = ImGui::TableFindByID(ImGui::GetID("media-table"))) {
      // A reset alone keeps each position's width (and a new column set is laid over the old
      // one by position): forgetting them makes the initial widths apply.
      ImGui::TableResetSettings(table);
      for (int n = 0; n < table->ColumnsCount; ++n) {
        table->Columns[n].WidthRequest = -1.0f;
        table->Columns[n].StretchWeight = -1.0f;
      }
    }
    // Recorded even when no table exists yet, so a first frame's layout counts as already applied.
    view.window.table_layout = layout;
  }
  // No saved settings: the widths a window remembers are its own, for its column layout.
  if (ImGui::BeginTable("media-table", static_cast<int>(visible.size()),
                        ImGuiTableFlags_Resizable | ImGuiTableFlags_ScrollY | ImGuiTableFlags_NoSavedSettings)) {
    for (std::size_t c = 0; c < visible.size(); ++c) {
      const MediaColumnSpec& column = present::media_column(visible[c]);
      ImGuiTableColumnFlags flags = ImGuiTableColumnFlags_WidthFixed;
      // The kind column keeps its width; each column's id is passed as its user id.
      if (column.id == present::kKindColumn) flags |= ImGuiTableColumnFlags_NoResize;
      ImGui::TableSetupColumn(std::string(column.name).c_str(), flags, widths[c], column.id);
    }
    // Freezes the header row at the top while the body scrolls.
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableNextRow(ImGuiTableRowFlags_Headers, kHeaderRowHeight);
    for (std::size_t c = 0; c < visible.size(); ++c) {
      ImGui::TableSetColumnIndex(static_cast<int>(c));
      header_cell(view, present::media_column(visible[c]));
    }
    // The selection's context menu comes after EndTable and is told whether a row got a right
    // click this frame.
    const bool secondary_click = body_rows(view);
    ImGui::EndTable();
    selection_context_menu(view, secondary_click);
  }
  // The chooser runs even when BeginTable returns false, so an open chooser keeps being drawn.
  column_chooser(view);
}

}  // namespace tavio
