#pragma once
// The text part of a comment's card: the boat's name when the list mixes boats, then the
// comment as CommonMark. Links are underlined with their target as hover text and are opened
// only by a primary click and only when they are web addresses; images show their alternative
// text and are never loaded. The layout comes from the pane's cache, by text and width.

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/shared_text.h"
#include "present/markdown/markdown_layout.h"
#include "tavio/app/widgets/gui_text.h"

namespace tavio {

// Measures the layout's runs with the GUI's atlas.
class GuiMarkdownMeasurer final : public present::MarkdownMeasurer {
 public:
  explicit GuiMarkdownMeasurer(const GuiText& text) : text_(text) {}
  float width(std::string_view text, present::MdFont font) const override;
  float line_height(present::MdFont font) const override { return font.size; }
  FontChoice choice(present::MdFont font) const;

 private:
  const GuiText& text_;
};

// Hands a link's target to the desktop.
using LinkOpener = std::function<void(std::string_view target)>;
void open_comment_link(std::string_view target);

struct CommentCard {
  ImGuiID id = 0;     // keeps the card's widget state with its comment
  ImVec2 position;    // the row's left and top; the text starts 62 right of and 3 below it
  float text_width = 1;
  std::optional<base::SharedText> boat_name;
  base::SharedText text;  // the document's own text: the layout cache knows it by its buffer
};

// The height the card's text takes, from the cache, without painting: lists skip the cards
// they do not show.
float comment_card_height(const GuiText& text, const CommentCard& card, present::MarkdownCache& cache);

// Paints the card and handles its links; the height its text takes, in points. Call the
// cache's `end_frame` once per frame after the pane's cards.
float paint_comment_card(const GuiText& text, const CommentCard& card, present::MarkdownCache& cache,
                         const LinkOpener& open_link = open_comment_link);

}  // namespace tavio
