/*
 * Draws a comments pane: a scrolling list of comment rows above an add-comment entry.
 * draw_comments_body fills the body and collects rows from the document's boats. It keeps each
 * pane's draft and markdown cache in the DocumentWindow, keyed by pane id, and splits the body
 * into list and entry areas sized from the draft's wrapped rows. A row click adds a SeekTo action,
 * a bin click a DeleteComment, and a submitted form an AddComment when the window has a primary
 * boat. prune_comment_panes removes the stored state of panes that are gone.
 */
#include "tavio/app/panes/comments/comments_pane.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <optional>
#include <string>

#include "present/comments/comment_rows.h"
#include "present/comments/comments_pane_layout.h"
#include "tavio/app/core/app.h"
#include "tavio/app/panes/comments/add_comment_form.h"
#include "tavio/app/panes/comments/comment_card.h"
#include "tavio/app/panes/comments/primary_boat.h"
#include "tavio/app/panes/pane_painting.h"
#include "tavio/app/widgets/control_places.h"
#include "tavio/app/widgets/traced_items.h"
#include "tavio/platform/vector_icons.h"

namespace tavio {
namespace {

constexpr ImU32 kCommentsBodyFill = IM_COL32(16, 20, 26, 255);
constexpr ImU32 kCommentsEmptyText = IM_COL32(130, 130, 130, 255);
constexpr ImU32 kTimeText = IM_COL32(90, 200, 220, 255);
constexpr ImU32 kCurrentRow = IM_COL32(30, 52, 62, 255);
constexpr ImU32 kHoveredRow = IM_COL32(26, 32, 40, 255);
constexpr ImU32 kBinGrey = IM_COL32(150, 150, 150, 255);
constexpr ImU32 kBinHovered = IM_COL32(235, 120, 110, 255);
constexpr const char* kNoComments = "No comments have been added yet.";
constexpr const char* kDeleteHint = "Delete this comment";
constexpr float kTimeSize = 11.0f;
constexpr float kCardTextSize = 12.0f;
constexpr float kBinGlyphSize = 12.0f;

ImVec2 min_of(const present::Rect& r) { return ImVec2(r.x, r.y); }
ImVec2 size_of(const present::Rect& r) { return ImVec2(r.width, r.height); }

// What the rows of one frame share.
struct RowContext {
  const GuiText& text;
  const FaceMeasure& mono;
  const present::TimelineModel& timeline;
  // The pane's cache, shared by the height measurement and the painting of each card.
  present::MarkdownCache& layouts;
  double playhead = 0;
  // Boat names are shown on cards only when the rows come from more than one boat.
  bool multi_boat = false;
};

// Carries the row's boat and comment identifiers, text and time.
action::DeleteComment delete_action(const present::CommentRow& row) {
  return {row.boat_key, row.text, row.key, row.boat_index, row.index, row.time};
}

// One row: its highlight, card, time, bin; a click seeks or deletes.
void comment_row(const RowContext& context, const present::CommentRow& row, float right, ImVec2 clip_min,
                 ImVec2 clip_max, std::vector<Action>& actions) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Boat index and row index together keep each row's widget ids distinct.
  ImGui::PushID(static_cast<int>(row.boat_index));
  ImGui::PushID(static_cast<int>(row.index));
  CommentCard card;
  card.id = ImGui::GetID("comment");
  card.position = at;
  card.text_width = present::comment_card_width(at.x, right, row.is_comment);
  if (context.multi_boat && !row.boat_name.empty()) card.boat_name = row.boat_name;
  card.text = row.text;
  // The height is measured before the visibility test, so rows out of view still take their full
  // room in the scroll area.
  const float height = present::comment_row_height(comment_card_height(context.text, card, context.layouts));
  const ImVec2 row_max(right, at.y + height);
  // A row counts as visible when any part of it overlaps the window's clip rect.
  const bool visible = row_max.y >= clip_min.y && at.y <= clip_max.y;
  if (!visible) {
    // Rows out of view only take their room.
    ImGui::Dummy(ImVec2(right - at.x, height));
    ImGui::PopID();
    ImGui::PopID();
    return;
  }

  ImDrawList* list = ImGui::GetWindowDrawList();
  // Hover is still reported while another item is active, so the highlight and bin glyph follow
  // the pointer.
  const bool hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                       ImGui::IsMouseHoveringRect(at, row_max);
  switch (present::comment_row_highlight(row.time, context.playhead, hovered)) {
    case present::RowHighlight::Current: list->AddRectFilled(at, row_max, kCurrentRow, 2.0f); break;
    case present::RowHighlight::Hovered: list->AddRectFilled(at, row_max, kHoveredRow, 2.0f); break;
    case present::RowHighlight::None: break;
  }
  paint_comment_card(context.text, card, context.layouts);
  // Centres the time on the card's first text line, which starts 3 points down with 12-point text.
  const float middle = at.y + 3.0f + kCardTextSize * 0.5f;
  context.mono.draw_left_centred(list, context.timeline.format_clock_hms(row.time), kTimeSize, at.x + 4.0f, middle,
                                 kTimeText);

  // The bin is drawn over the row, so the row lets it take the pointer.
  ImGui::SetCursorScreenPos(at);
  // The row button spans the whole row. Allowing overlap lets the bin button, submitted later on
  // top of it, take the hover and the click.
  const bool row_clicked =
      ImGui::InvisibleButton("row", ImVec2(std::max(right - at.x, 1.0f), height), ImGuiButtonFlags_AllowItemOverlap);
  ImGui::SetItemAllowOverlap();
  note_item(text_control_name("comment-row:", row.text));
  // The cursor after the row button is restored once the bin is placed, so the next row starts
  // below this one.
  const ImVec2 next = ImGui::GetCursorScreenPos();
  bool bin_clicked = false;
  // Only rows that are comments get a bin.
  if (row.is_comment) {
    const present::Rect bin = present::comment_bin_rect(right, at.y);
    ImGui::SetCursorScreenPos(min_of(bin));
    bin_clicked = ImGui::InvisibleButton("del", size_of(bin));
    note_item(text_control_name("comment-bin:", row.text));
    const bool on_bin = ImGui::IsItemHovered();
    item_hover_text(true, kDeleteHint);
    // The glyph, centred in the bin rect, appears only while the row is hovered; the bin's button
    // is submitted either way.
    if (hovered) {
      const float inset = (bin.width - kBinGlyphSize) * 0.5f;
      platform::draw_vector_icon(*list, platform::kWastebasket, ImVec2(bin.x + inset, bin.y + inset), kBinGlyphSize,
                                 on_bin ? kBinHovered : kBinGrey);
    }
    ImGui::SetCursorScreenPos(next);
  }
  ImGui::PopID();
  ImGui::PopID();
  // A bin click takes precedence, so deleting a comment does not also seek to it.
  if (bin_clicked) {
    actions.push_back(delete_action(row));
  } else if (row_clicked) {
    actions.push_back(action::SeekTo{row.time});
  }
}

void comment_rows(const RowContext& context, const std::vector<present::CommentRow>& rows,
                  std::vector<Action>& actions) {
  // Computed inside the inner child, this right edge leaves out the scroll bar.
  const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
  const ImGuiWindow* window = ImGui::GetCurrentWindow();
  for (const present::CommentRow& row : rows) {
    comment_row(context, row, right, window->ClipRect.Min, window->ClipRect.Max, actions);
  }
}

// The list above the entry; an empty list first says so.
void comments_list(const RowContext& context, std::uint64_t pane, present::Rect area,
                   const std::vector<present::CommentRow>& rows, std::vector<Action>& actions) {
  if (area.width <= 0 || area.height <= 0) return;
  ImGui::SetCursorScreenPos(min_of(area));
  // The outer child stays still; only the inner child scrolls.
  const ImGuiWindowFlags still = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                 ImGuiWindowFlags_NoBackground;
  if (ImGui::BeginChild(pane_scoped_id("comments-area", pane), size_of(area), false, still)) {
    if (rows.empty()) {
      ImGui::Dummy(ImVec2(0, 12.0f));
      FontScope font(context.text, proportional(kCardTextSize));
      ImGui::PushStyleColor(ImGuiCol_Text, kCommentsEmptyText);
      ImGui::TextUnformatted(kNoComments);
      ImGui::PopStyleColor();
    }
    // A scroll bar that is always there keeps the cards' width, and so their layouts, stable.
    if (ImGui::BeginChild(pane_scoped_id("comments", pane), ImVec2(0, 0), false,
                          ImGuiWindowFlags_AlwaysVerticalScrollbar | ImGuiWindowFlags_NoBackground)) {
      comment_rows(context, rows, actions);
    }
    ImGui::EndChild();
  }
  ImGui::EndChild();
}

}  // namespace

void draw_comments_body(App& app, platform::WindowId id, std::uint64_t pane, present::Rect body,
                        std::vector<Action>& actions) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->PushClipRect(rect_min(body), rect_max(body), true);
  list->AddRectFilled(rect_min(body), rect_max(body), kCommentsBodyFill);
  list->PopClipRect();
  // The key is asked for before the checks below, and its presence decides whether a submission
  // can add a comment.
  const std::optional<std::string> boat = primary_boat_key(app, id);
  const auto found = app.windows.find(id);
  // Without a loaded analysis document, the window or fonts, only the fill is drawn.
  if (!app.document || !app.document->model.analysis.document || found == app.windows.end() || !app.gpu ||
      !app.gpu->fonts) {
    return;
  }
  DocumentWindow& window = found->second;
  const present::TimelineModel& timeline = app.document->model.timeline;
  const double playhead = app.document->clock.now();
  const std::vector<present::CommentRow> rows =
      present::collect_comment_rows(app.document->model.analysis.document->document.boats);

  // A new pane's draft starts at the playhead. It is then retimed with the playhead every frame.
  present::CommentDraft& draft =
      window.comment_drafts.try_emplace(pane, present::CommentDraft::at_time(timeline, playhead)).first->second;
  draft.retime(timeline, playhead);
  // The draft's wrapped rows, at the body width less 8, decide the entry's line count and thus how
  // the body is split.
  const present::CommentEditorOptions options =
      present::measure_wrapped_rows(GuiWrappedRows(), draft.text, body.width - 8.0f, true);
  const present::CommentsPaneAreas areas =
      present::comments_pane_areas(body, ImGui::GetTextLineHeight(), options.lines);

  const GuiText text(*app.gpu->fonts);
  const FaceMeasure mono(*app.gpu->fonts, platform::FontStyle::Monospace);
  // The first use for a pane creates an empty cache.
  present::MarkdownCache& layouts = window.comment_layouts[pane];
  const RowContext context{text, mono, timeline, layouts, playhead, present::rows_mix_boats(rows)};
  ImGui::PushID("comments-pane");
  comments_list(context, pane, areas.list, rows, actions);
  // Called once after all the list's cards, as paint_comment_card requires.
  layouts.end_frame();

  // Without room for the entry, the form is not drawn and no comment can be submitted this frame.
  if (areas.entry.width > 0 && areas.entry.height > 0) {
    ImGui::SetCursorScreenPos(min_of(areas.entry));
    const ImGuiWindowFlags entry_flags =
        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground;
    if (ImGui::BeginChild(pane_scoped_id("comment-entry", pane), size_of(areas.entry), false, entry_flags)) {
      if (std::optional<SubmittedComment> comment =
              add_comment_editor(text, draft, timeline, options, boat.has_value())) {
        if (boat) actions.push_back(action::AddComment{std::move(comment->text), *boat, comment->time});
        // After a submission the draft starts over at the current playhead.
        draft = present::CommentDraft::at_time(timeline, playhead);
      }
    }
    ImGui::EndChild();
  }
  ImGui::PopID();
}

// live must be sorted ascending for binary_search. Drafts and caches of every pane not in it are
// erased.
void prune_comment_panes(DocumentWindow& window, const std::vector<std::uint64_t>& live) {
  const auto gone = [&](const auto& entry) { return !std::binary_search(live.begin(), live.end(), entry.first); };
  std::erase_if(window.comment_drafts, gone);
  std::erase_if(window.comment_layouts, gone);
}

}  // namespace tavio
