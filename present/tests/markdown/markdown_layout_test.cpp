#include "present/markdown/markdown_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace present {
namespace {

// Every byte half the font's size wide; lines a fifth taller than the size.
class HalfSizeMeasurer final : public MarkdownMeasurer {
 public:
  // Counts bytes, so a multi-byte character is wider than an ASCII one.
  float width(std::string_view text, MdFont font) const override {
    return static_cast<float>(text.size()) * font.size / 2;
  }
  float line_height(MdFont font) const override { return font.size * 1.2f; }
};

const HalfSizeMeasurer kMeasurer;

// Returns the first run whose text matches exactly, or null, which is why the tests assert before
// dereferencing.
const MdRun* find_run(const MdLayout& layout, std::string_view text) {
  for (const MdRun& run : layout.runs) {
    if (run.text == text) return &run;
  }
  return nullptr;
}

TEST(MarkdownLayout, BoldListAndHeading) {
  const MdLayout layout = layout_markdown("Some **bold** words\n\n- first\n- second\n\n# Heading", 300, kMeasurer);
  const MdRun* bold = find_run(layout, "bold");
  ASSERT_NE(bold, nullptr);
  // Body text is size 12; bold keeps the size and changes only the face.
  EXPECT_EQ(bold->font, (MdFont{MdFace::Bold, 12}));
  const MdRun* some = find_run(layout, "Some");
  ASSERT_NE(some, nullptr);
  EXPECT_EQ(some->font, (MdFont{MdFace::Regular, 12}));
  EXPECT_EQ(bold->y, some->y);
  EXPECT_GT(bold->x, some->x + some->width);

  const MdRun* first = find_run(layout, "first");
  const MdRun* second = find_run(layout, "second");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_GT(first->x, 0);  // indented
  EXPECT_EQ(first->x, second->x);
  // The second item starts at least one line height below the first.
  EXPECT_GE(second->y, first->y + first->height);
  const auto markers = std::count_if(layout.runs.begin(), layout.runs.end(),
                                     [](const MdRun& r) { return r.ink == MdInk::Marker && r.text == "•"; });
  EXPECT_EQ(markers, 2);

  const MdRun* heading = find_run(layout, "Heading");
  ASSERT_NE(heading, nullptr);
  // A level-one heading is size 16 in the regular face.
  EXPECT_EQ(heading->font, (MdFont{MdFace::Regular, 16}));
  EXPECT_FLOAT_EQ(heading->height, 16 * 1.2f);
  EXPECT_GT(heading->y, second->y);
  // The layout's height ends at the bottom of its last run.
  EXPECT_FLOAT_EQ(layout.height, heading->y + heading->height);
}

TEST(MarkdownLayout, EveryRunLiesInsideTheHeight) {
  // The item's only line is code, lower than its marker.
  for (const char* text : {"- `x`", "1. `x`\n2. `y`", "- \n\n- a", "> - `q`"}) {
    const MdLayout layout = layout_markdown(text, 200, kMeasurer);
    for (const MdRun& run : layout.runs) EXPECT_LE(run.y + run.height, layout.height) << text << ": " << run.text;
  }
}

TEST(MarkdownLayout, OrderedListsNumberFromTheirStart) {
  // The numbers 3 and 4 are kept rather than restarting from 1.
  const MdLayout layout = layout_markdown("3. a\n4. b", 300, kMeasurer);
  EXPECT_NE(find_run(layout, "3."), nullptr);
  EXPECT_NE(find_run(layout, "4."), nullptr);
}

TEST(MarkdownLayout, WrapsAtBlanksWithinTheWidth) {
  // 6 points a byte: "aaaa bbbb cccc" is 84 wide; at 60 each word takes a line of its own.
  const MdLayout layout = layout_markdown("aaaa bbbb cccc", 60, kMeasurer);
  // "aaaa bbbb" is 9 bytes, 54 wide, which fits in 60; adding " cccc" would make 84, so "cccc"
  // starts a second line at x 0 and the height is 2 × 14.4.
  ASSERT_EQ(layout.runs.size(), 2u);
  EXPECT_EQ(layout.runs[0].text, "aaaa bbbb");
  EXPECT_EQ(layout.runs[1].text, "cccc");
  EXPECT_EQ(layout.runs[1].x, 0);
  EXPECT_FLOAT_EQ(layout.height, 2 * 12 * 1.2f);
  for (const MdRun& run : layout.runs) EXPECT_LE(run.x + run.width, 60);
}

TEST(MarkdownLayout, AWordWiderThanTheLineIsCut) {
  // At 6 points a byte a 30-wide line holds 5 bytes, so the 10-letter word is cut into two halves.
  const MdLayout layout = layout_markdown("abcdefghij", 30, kMeasurer);
  ASSERT_EQ(layout.runs.size(), 2u);
  EXPECT_EQ(layout.runs[0].text, "abcde");
  EXPECT_EQ(layout.runs[1].text, "fghij");
}

TEST(MarkdownLayout, EmphasisCodeAndHardBreak) {
  // Two trailing spaces before the newline make a hard break; code is set in Mono at 11, one below
  // the body size.
  const MdLayout layout = layout_markdown("*lean* `x = 1`  \nnext", 300, kMeasurer);
  EXPECT_EQ(find_run(layout, "lean")->font, (MdFont{MdFace::Oblique, 12}));
  const MdRun* code = find_run(layout, "x = 1");
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->font, (MdFont{MdFace::Mono, 11}));
  EXPECT_EQ(code->ink, MdInk::Code);
  EXPECT_GT(find_run(layout, "next")->y, code->y);
}

TEST(MarkdownLayout, LinksKeepTheirTargetImagesOnlyTheirAltText) {
  const MdLayout layout =
      layout_markdown("[site](https://example.com/a?b=1&amp;c=2) ![a photo](/tmp/fifo) [x](file:///etc/passwd)", 400,
                      kMeasurer);
  ASSERT_EQ(layout.links.size(), 2u);
  EXPECT_EQ(layout.links[0], "https://example.com/a?b=1&c=2");
  EXPECT_EQ(layout.links[1], "file:///etc/passwd");
  const MdRun* site = find_run(layout, "site");
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(site->ink, MdInk::Link);
  EXPECT_EQ(site->link, 0);
  const MdRun* photo = find_run(layout, "a photo");
  ASSERT_NE(photo, nullptr);
  EXPECT_EQ(photo->ink, MdInk::Image);
  EXPECT_EQ(photo->link, -1);
}

TEST(MarkdownLayout, RawHtmlIsText) {
  // Raw HTML is not interpreted and stays one run of literal text.
  const MdLayout layout = layout_markdown("<b>x</b>", 300, kMeasurer);
  ASSERT_EQ(layout.runs.size(), 1u);
  EXPECT_EQ(layout.runs[0].text, "<b>x</b>");
}

TEST(MarkdownLayout, BlocksAndEmptyText) {
  EXPECT_EQ(layout_markdown("", 100, kMeasurer).height, 0);
  const MdLayout layout = layout_markdown("> quoted\n\n---\n\n```\nline 1\n\tline 2\n```", 300, kMeasurer);
  auto has = [&](MdShapeKind kind) {
    return std::any_of(layout.shapes.begin(), layout.shapes.end(), [&](const MdShape& s) { return s.kind == kind; });
  };
  EXPECT_TRUE(has(MdShapeKind::QuoteBar));
  EXPECT_TRUE(has(MdShapeKind::Rule));
  EXPECT_TRUE(has(MdShapeKind::CodeBackground));
  // The tab in the code block becomes four spaces.
  EXPECT_NE(find_run(layout, "    line 2"), nullptr);
  // Quoted text is indented past the quote bar.
  EXPECT_GT(find_run(layout, "quoted")->x, 0);
}

TEST(LinkMayOpen, OnlyWebAddresses) {
  struct Case {
    const char* target;
    bool opens;
  };
  // Only http or https in either case, with something after "//", is accepted; empty targets,
  // other schemes, bare paths and targets holding a blank or a newline are not.
  const Case cases[] = {
      {"https://example.com", true}, {"HTTP://example.com/x", true}, {"http://", false},
      {"file:///etc/passwd", false}, {"javascript:alert(1)", false}, {"/tmp/fifo", false},
      {"mailto:a@b.c", false},       {"https://a b", false},         {"https://a\nb", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(link_may_open(c.target), c.opens) << c.target;
}

TEST(MarkdownCache, KeepsLayoutsByTextAndWidthWhileTheyAreUsed) {
  MarkdownCache cache;
  const base::SharedText text("**a**");
  const MdLayout& a = cache.layout(text, 100, kMeasurer);
  // A copy of a SharedText shares its buffer, so the same layout object comes back.
  EXPECT_EQ(&cache.layout(base::SharedText(text), 100, kMeasurer), &a);
  EXPECT_EQ(cache.layouts_made(), 1u);
  cache.layout(text, 50, kMeasurer);
  EXPECT_EQ(cache.layouts_made(), 2u);
  // The first end_frame keeps both entries, since both were used; the second drops the width 50
  // entry, which went unused in between.
  cache.end_frame();
  cache.layout(text, 100, kMeasurer);
  cache.end_frame();
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.layouts_made(), 2u);
}

// A text is known by its buffer: another buffer with the same words is laid out on its own, and
// an entry keeps its buffer alive, so a text made later cannot be mistaken for it.
TEST(MarkdownCache, KnowsTextsByTheirBuffers) {
  MarkdownCache cache;
  const base::SharedText first("**a**");
  const base::SharedText same_words("**a**");
  const MdLayout& a = cache.layout(first, 100, kMeasurer);
  const MdLayout& b = cache.layout(same_words, 100, kMeasurer);
  EXPECT_NE(&a, &b);
  EXPECT_EQ(cache.layouts_made(), 2u);
  EXPECT_EQ(a.runs.size(), b.runs.size());

  // A default SharedText and an empty one share a single entry, the third layout made.
  const MdLayout& none = cache.layout(base::SharedText(), 100, kMeasurer);
  EXPECT_EQ(&cache.layout(base::SharedText(""), 100, kMeasurer), &none);
  EXPECT_TRUE(none.runs.empty());
  EXPECT_EQ(cache.layouts_made(), 3u);

  MarkdownCache holder;
  std::optional<base::SharedText> held("_b_");
  const char* const buffer = held->data();
  holder.layout(*held, 100, kMeasurer);
  held.reset();
  holder.end_frame();
  // The entry still holds the text it was made from.
  EXPECT_EQ(holder.size(), 1u);
  const base::SharedText later("_b_");
  // The entry keeps the old buffer alive, so the new text cannot be given its address.
  EXPECT_NE(later.data(), buffer);
  holder.end_frame();
  EXPECT_EQ(holder.size(), 0u);
}

// A comment longer than a pane can show is laid out only in its head: a word of a million
// letters takes no longer than its first 10,000, which end in "…".
TEST(MarkdownCache, LaysOutOnlyTheHeadOfAVeryLongText) {
  const auto laid_out = [](const MdLayout& layout) {
    std::string text;
    for (const MdRun& run : layout.runs) text += run.text;
    return text;
  };
  MarkdownCache cache;
  const base::SharedText huge(std::string(1'000'000, 'w'));
  // A million letters are cut to the first 10,000 followed by an ellipsis.
  EXPECT_EQ(laid_out(cache.layout(huge, 300, kMeasurer)), std::string(10'000, 'w') + "\u2026");
  const base::SharedText whole(std::string(9'999, 'w') + "\u00e9");
  // 9,999 letters and one é make 10,000 characters though 10,001 bytes, and are kept whole.
  EXPECT_EQ(laid_out(cache.layout(whole, 300, kMeasurer)), whole.str());
  const base::SharedText cut_after_letter(std::string(9'999, 'w') + "\u00e9\u00e9");
  // One more é makes 10,001 characters; the cut falls after the first é, not inside either.
  EXPECT_EQ(laid_out(cache.layout(cut_after_letter, 300, kMeasurer)), whole.str() + "\u2026");
}

}  // namespace
}  // namespace present
