/*
 * Measures and paints a comment card's text from a cached markdown layout. comment_card_height and
 * paint_comment_card both ask the cache with the same text, width and GuiMarkdownMeasurer, so the
 * height measured for scrolling matches the one painted. Painting puts the optional boat name
 * first, then the layout's shapes, then its text runs coloured by ink. Link runs also get an
 * underline and an invisible button. The GUI cursor is saved and restored, so the card does not
 * move the caller's layout.
 */
#include "tavio/app/panes/comments/comment_card.h"

#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "tavio/platform/shell.h"

namespace tavio {
namespace {

constexpr float kCardLeft = 62.0f;
constexpr float kCardTop = 3.0f;
constexpr float kBoatNameSize = 10.0f;
constexpr float kItemSpacing = 2.0f;
constexpr ImU32 kBoatNameGrey = IM_COL32(140, 140, 140, 255);
constexpr ImU32 kTextGrey = IM_COL32(215, 215, 215, 255);
constexpr ImU32 kLinkBlue = IM_COL32(110, 170, 255, 255);
constexpr ImU32 kCodeInk = IM_COL32(225, 205, 150, 255);
constexpr ImU32 kImageInk = IM_COL32(150, 150, 150, 255);
constexpr ImU32 kCodeFill = IM_COL32(40, 44, 52, 255);
constexpr ImU32 kRuleGrey = IM_COL32(90, 90, 90, 255);

// Plain text and any other ink fall to the default grey.
ImU32 ink_colour(present::MdInk ink) {
  switch (ink) {
    case present::MdInk::Link: return kLinkBlue;
    case present::MdInk::Code: return kCodeInk;
    case present::MdInk::Image: return kImageInk;
    default: return kTextGrey;
  }
}

// A link run: hover shows the target, a primary click opens it when it may be opened.
void link_run(const present::MdRun& run, std::size_t index, const std::string& target, ImVec2 min,
              const LinkOpener& open_link) {
  // InvisibleButton needs a non-zero size, so an empty run still gets a 1×1 area.
  ImGui::SetCursorScreenPos(min);
  // The run index keeps each link's button distinct inside the card's id scope.
  ImGui::PushID(static_cast<int>(index));
  const bool clicked = ImGui::InvisibleButton("link", ImVec2(std::max(run.width, 1.0f), std::max(run.height, 1.0f)),
                                              ImGuiButtonFlags_MouseButtonLeft);
  ImGui::PopID();
  // A link that may not be opened still shows its target on hover, but gets no hand cursor and
  // ignores clicks.
  const bool opens = present::link_may_open(target);
  if (ImGui::IsItemHovered()) {
    ImGui::SetTooltip("%s", target.c_str());
    if (opens) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  }
  if (clicked && opens) open_link(target);
}

}  // namespace

// Faces other than bold, oblique and mono use the proportional font.
FontChoice GuiMarkdownMeasurer::choice(present::MdFont font) const {
  switch (font.face) {
    case present::MdFace::Bold: return strong(font.size);
    case present::MdFace::Oblique: return oblique(font.size);
    case present::MdFace::Mono: return monospace(font.size);
    default: return proportional(font.size);
  }
}

float GuiMarkdownMeasurer::width(std::string_view text, present::MdFont font) const {
  return text_.width(text, choice(font));
}

void open_comment_link(std::string_view target) { platform::open_with_shell(target, "a comment's link"); }

float comment_card_height(const GuiText& text, const CommentCard& card, present::MarkdownCache& cache) {
  const GuiMarkdownMeasurer measurer(text);
  // Adds the name's height only when there is a boat name, matching the advance paint_comment_card
  // makes.
  const float name = card.boat_name ? kBoatNameSize + kItemSpacing : 0.0f;
  return name + cache.layout(card.text, card.text_width, measurer).height;
}

float paint_comment_card(const GuiText& text, const CommentCard& card, present::MarkdownCache& cache,
                         const LinkOpener& open_link) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 saved_cursor = ImGui::GetCursorScreenPos();
  ImVec2 at(card.position.x + kCardLeft, card.position.y + kCardTop);
  const float top = at.y;
  // Scopes the link buttons' ids to the card's id, whatever the surrounding id stack holds.
  ImGui::PushOverrideID(card.id);
  if (card.boat_name) {
    list->AddText(text.font(proportional(kBoatNameSize)), kBoatNameSize, at, kBoatNameGrey, card.boat_name->c_str());
    at.y += kBoatNameSize + kItemSpacing;
  }
  const GuiMarkdownMeasurer measurer(text);
  const present::MdLayout& layout = cache.layout(card.text, card.text_width, measurer);
  for (const present::MdShape& shape : layout.shapes) {
    const ImVec2 min(at.x + shape.x0, at.y + shape.y0);
    const ImVec2 max(at.x + shape.x1, at.y + shape.y1);
    // Code backgrounds get the code fill; every other shape kind is filled rule grey.
    list->AddRectFilled(min, max, shape.kind == present::MdShapeKind::CodeBackground ? kCodeFill : kRuleGrey, 2.0f);
  }
  for (std::size_t i = 0; i < layout.runs.size(); ++i) {
    const present::MdRun& run = layout.runs[i];
    const ImVec2 min(at.x + run.x, at.y + run.y);
    const ImU32 colour = ink_colour(run.ink);
    list->AddText(text.font(measurer.choice(run.font)), run.font.size, min, colour, run.text.data(),
                  run.text.data() + run.text.size());
    // A link index outside the layout's links leaves the run as plain coloured text, with no
    // underline or button.
    if (run.link >= 0 && static_cast<std::size_t>(run.link) < layout.links.size()) {
      // The underline sits one point above the run's bottom edge.
      const float underline = min.y + run.height - 1.0f;
      list->AddLine(ImVec2(min.x, underline), ImVec2(min.x + run.width, underline), colour, 1.0f);
      link_run(run, i, layout.links[static_cast<std::size_t>(run.link)], min, open_link);
    }
  }
  ImGui::PopID();
  // The card paints at absolute positions; its row's own widgets handle the layout.
  ImGui::SetCursorScreenPos(saved_cursor);
  // This is the name's height plus the layout height, the same value comment_card_height returns.
  return at.y + layout.height - top;
}

}  // namespace tavio
