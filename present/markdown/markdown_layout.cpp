/*
 * Lays out Markdown text for a given width as positioned text runs, rule and bar shapes, and a
 * link list. md4c parses the text and calls back into a Layouter, which keeps a pen (x_, y_ and
 * the indent left_), a stack of open quote and code blocks, a stack of list levels, and span
 * counters that choose each word's font and ink. Words collect in a line buffer that is flushed
 * when the next word does not fit or a block ends; flushing aligns the runs on a shared bottom and
 * places a pending list marker. MarkdownCache keeps layouts per text and width and drops those not
 * used during a frame.
 */
#include "present/markdown/markdown_layout.h"

#include "base/ascii_text.h"
#include "base/utf8.h"

#include <md4c.h>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace present {
namespace {

constexpr float kListIndent = 18.0f;
constexpr float kMarkerGap = 4.0f;
constexpr float kQuoteIndent = 12.0f;
constexpr float kQuoteBarOffset = 8.0f;
constexpr float kCodePadding = 4.0f;
constexpr float kParagraphGap = 4.0f;  // on top of the item spacing
constexpr float kRuleHeight = 9.0f;
// Zero bytes after the input, which md4c may read past its end.
constexpr std::size_t kInputPadding = 16;

// Continuation bytes and invalid lead bytes count as length 1, so a cut always moves forward by at
// least a byte.
std::size_t utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;  // a stray byte stands alone
}

void append_utf8(std::string& out, std::uint32_t c) {
  // Zero, values past U+10FFFF and surrogates become U+FFFD; for example "&#0;" yields the
  // replacement character.
  if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// "&amp;", "&#35;", "&#x23;" and the few named entities a comment is likely to hold; any other
// entity stays as written.
std::string decode_entity(std::string_view entity) {
  struct Named {
    std::string_view name;
    std::uint32_t code;
  };
  static constexpr Named kNamed[] = {{"&amp;", '&'},      {"&lt;", '<'},       {"&gt;", '>'},
                                     {"&quot;", '"'},     {"&apos;", '\''},    {"&nbsp;", 0xA0},
                                     {"&copy;", 0xA9},    {"&deg;", 0xB0},     {"&ndash;", 0x2013},
                                     {"&mdash;", 0x2014}, {"&hellip;", 0x2026}, {"&euro;", 0x20AC}};
  std::string out;
  if (entity.size() > 3 && entity[1] == '#') {
    const bool hex = entity[2] == 'x' || entity[2] == 'X';
    std::uint32_t code = 0;
    // Reads the digits after "&#" or "&#x" and stops before the final ';'. For example, "&#x23;"
    // reads '2' and '3', giving 0x23.
    for (std::size_t i = hex ? 3 : 2; i + 1 < entity.size(); ++i) {
      const char c = entity[i];
      std::uint32_t digit = 0;
      if (c >= '0' && c <= '9') {
        digit = static_cast<std::uint32_t>(c - '0');
      } else if (hex && c >= 'a' && c <= 'f') {
        digit = static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (hex && c >= 'A' && c <= 'F') {
        digit = static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        // Any non-digit makes the whole entity stay as written.
        return std::string(entity);
      }
      code = code * (hex ? 16 : 10) + digit;
      if (code > 0x10FFFF) code = 0x110000;  // stays invalid, never overflows
    }
    append_utf8(out, code);
    return out;
  }
  for (const Named& named : kNamed) {
    if (named.name == entity) {
      append_utf8(out, named.code);
      return out;
    }
  }
  return std::string(entity);
}

std::string attribute_text(const MD_ATTRIBUTE& attribute) {
  std::string out;
  if (attribute.text == nullptr || attribute.substr_offsets == nullptr) return out;
  // The offsets mark the boundaries of md4c's pieces and end at one equal to the attribute's size.
  // Piece i runs from offset i to offset i+1, and substr_types[i] says how to read it.
  for (std::size_t i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
    const MD_OFFSET begin = attribute.substr_offsets[i];
    const MD_OFFSET end = attribute.substr_offsets[i + 1];
    const std::string_view piece(attribute.text + begin, end - begin);
    switch (attribute.substr_types[i]) {
      case MD_TEXT_ENTITY:
        out += decode_entity(piece);
        break;
      case MD_TEXT_NULLCHAR:
        append_utf8(out, 0xFFFD);
        break;
      default:
        out += piece;
        break;
    }
  }
  return out;
}

struct ListLevel {
  bool ordered = false;
  // The number the next item shows, advanced as each item opens.
  unsigned next = 1;
  char delimiter = '.';
  bool tight = true;
};

// Where a quote or code block opened, so that leaving it can draw its bar or background from that
// top down to the pen and restore the indent.
struct Block {
  MD_BLOCKTYPE type = MD_BLOCK_DOC;
  float top = 0;
  float left = 0;
};

class Layouter {
 public:
  Layouter(float width, const MarkdownMeasurer& measurer, const MarkdownStyle& style)
      : width_(std::max(width, 1.0f)), measurer_(measurer), style_(style) {
    out_.width = width_;
  }

  void set_input(const char* begin, std::size_t size) {
    input_begin_ = begin;
    input_end_ = begin + size;
  }

  // A text md4c reports inside the input, cut at its end; texts of md4c's own (outside the
  // input) are kept whole.
  std::string_view within_input(const char* chars, std::size_t size) const {
    // Pointers outside the input and its padding are md4c's own strings and stay whole. Text
    // starting in the padding is dropped. Anything else is cut at the input's end: with the end 2
    // bytes past chars and size 5, 2 bytes remain.
    if (chars < input_begin_ || chars >= input_end_ + kInputPadding) return {chars, size};
    if (chars >= input_end_) return {};
    return {chars, std::min<std::size_t>(size, static_cast<std::size_t>(input_end_ - chars))};
  }

  MdLayout finish() {
    // The last line is still in the buffer and must be placed before the height is read.
    flush_line();
    out_.height = std::max(y_, 0.0f);
    return std::move(out_);
  }

  void enter_block(MD_BLOCKTYPE type, void* detail) {
    switch (type) {
      case MD_BLOCK_DOC:
        break;
      case MD_BLOCK_QUOTE:
        open_block(kParagraphGap);
        // The top and indent are recorded before indenting, so the bar spans the whole quote.
        blocks_.push_back({type, y_, left_});
        left_ += kQuoteIndent;
        break;
      case MD_BLOCK_UL:
      case MD_BLOCK_OL: {
        // Only the outermost list gets a gap; a nested list sits straight under its item's text.
        if (lists_.empty()) open_block(kParagraphGap);
        ListLevel level;
        if (type == MD_BLOCK_OL) {
          const auto* ol = static_cast<const MD_BLOCK_OL_DETAIL*>(detail);
          level.ordered = true;
          // Numbering begins at the list's own start: a list written from "3." shows 3, 4 and so
          // on.
          level.next = ol->start;
          level.delimiter = ol->mark_delimiter == ')' ? ')' : '.';
          level.tight = ol->is_tight != 0;
        } else {
          level.tight = static_cast<const MD_BLOCK_UL_DETAIL*>(detail)->is_tight != 0;
        }
        lists_.push_back(level);
        left_ += kListIndent;
        break;
      }
      case MD_BLOCK_LI: {
        flush_line();
        // Spacing separates items throughout a nest of lists; items_started_ is reset only when
        // the outermost list closes.
        if (items_started_) y_ += style_.item_spacing;
        items_started_ = true;
        // An item met with no open list numbers from the fallback level.
        ListLevel& level = lists_.empty() ? fallback_list_ : lists_.back();
        pending_marker_ = level.ordered ? std::to_string(level.next++) + level.delimiter : "•";
        // Keeps the item's first paragraph on the marker's line instead of a gap below it.
        suppress_gap_ = true;
        break;
      }
      case MD_BLOCK_HR:
        open_block(kParagraphGap);
        // A one-unit-high rule drawn across the middle of the rule's height, from the indent to
        // the full width.
        out_.shapes.push_back({MdShapeKind::Rule, left_, y_ + kRuleHeight / 2, width_, y_ + kRuleHeight / 2 + 1});
        y_ += kRuleHeight;
        break;
      case MD_BLOCK_H:
        open_block(kParagraphGap);
        heading_ = true;
        break;
      case MD_BLOCK_CODE:
        open_block(kParagraphGap);
        code_block_ = true;
        blocks_.push_back({type, y_, left_});
        // Padding at the top and on the left of the code block.
        y_ += kCodePadding;
        left_ += kCodePadding;
        break;
      case MD_BLOCK_P:
      case MD_BLOCK_HTML:
      case MD_BLOCK_TABLE:
      case MD_BLOCK_TR:
        open_block(kParagraphGap);
        break;
      default:
        break;
    }
  }

  void leave_block(MD_BLOCKTYPE type) {
    switch (type) {
      case MD_BLOCK_QUOTE:
        // Flushing first lets the bar reach the bottom of the quote's last line. With the offset
        // of 8, the bar runs from 2 to 4 units right of the quote's left edge.
        flush_line();
        if (!blocks_.empty()) {
          const Block block = blocks_.back();
          blocks_.pop_back();
          out_.shapes.push_back({MdShapeKind::QuoteBar, block.left + kQuoteBarOffset - 6.0f, block.top,
                                 block.left + kQuoteBarOffset - 4.0f, y_});
          left_ = block.left;
        }
        break;
      case MD_BLOCK_UL:
      case MD_BLOCK_OL:
        flush_line();
        if (!lists_.empty()) lists_.pop_back();
        left_ -= kListIndent;
        if (lists_.empty()) items_started_ = false;
        break;
      case MD_BLOCK_LI:
        flush_line();
        if (!pending_marker_.empty()) {
          // An empty item still shows its marker.
          place_marker(y_, measurer_.line_height(body_font()));
          y_ += measurer_.line_height(body_font());
        }
        break;
      case MD_BLOCK_H:
        flush_line();
        heading_ = false;
        break;
      case MD_BLOCK_CODE:
        flush_line();
        code_block_ = false;
        if (!blocks_.empty()) {
          const Block block = blocks_.back();
          blocks_.pop_back();
          y_ += kCodePadding;
          // The background spans from the block's top down past the bottom padding and across to
          // the right edge, and goes to the front of the shapes list.
          out_.shapes.insert(out_.shapes.begin(), {MdShapeKind::CodeBackground, block.left, block.top, width_, y_});
          left_ = block.left;
        }
        break;
      case MD_BLOCK_P:
      case MD_BLOCK_HTML:
      case MD_BLOCK_TD:
      case MD_BLOCK_TH:
      case MD_BLOCK_TR:
        flush_line();
        break;
      default:
        break;
    }
  }

  void enter_span(MD_SPANTYPE type, void* detail) {
    switch (type) {
      case MD_SPAN_EM:
        // The span counters count nesting depth; leaving a span never takes them below zero.
        ++emphasis_;
        break;
      case MD_SPAN_STRONG:
        ++strong_;
        break;
      case MD_SPAN_A: {
        const auto* a = static_cast<const MD_SPAN_A_DETAIL*>(detail);
        // The link's target is stored once; runs inside it carry its index, and the innermost open
        // link wins.
        out_.links.push_back(attribute_text(a->href));
        links_.push_back(static_cast<int>(out_.links.size() - 1));
        break;
      }
      case MD_SPAN_IMG:
        ++image_;
        break;
      case MD_SPAN_CODE:
        ++code_span_;
        break;
      default:
        break;
    }
  }

  void leave_span(MD_SPANTYPE type) {
    switch (type) {
      case MD_SPAN_EM:
        if (emphasis_ > 0) --emphasis_;
        break;
      case MD_SPAN_STRONG:
        if (strong_ > 0) --strong_;
        break;
      case MD_SPAN_A:
        if (!links_.empty()) links_.pop_back();
        break;
      case MD_SPAN_IMG:
        if (image_ > 0) --image_;
        break;
      case MD_SPAN_CODE:
        if (code_span_ > 0) --code_span_;
        break;
      default:
        break;
    }
  }

  void text(MD_TEXTTYPE type, std::string_view text) {
    switch (type) {
      case MD_TEXT_BR:
        force_line_break();
        return;
      case MD_TEXT_SOFTBR:
        // A soft line break only separates words, like a space.
        pending_space_ = true;
        return;
      case MD_TEXT_NULLCHAR: {
        std::string replacement;
        append_utf8(replacement, 0xFFFD);
        words(replacement);
        return;
      }
      case MD_TEXT_ENTITY:
        words(decode_entity(text));
        return;
      case MD_TEXT_CODE:
        // Code text inside a block keeps its lines; in a span it wraps like ordinary words.
        if (code_block_) {
          code_lines(text);
        } else {
          words(text);
        }
        return;
      default:
        words(text);
        return;
    }
  }

 private:
  // The font used for list markers, which ignores spans.
  MdFont body_font() const { return {MdFace::Regular, heading_ ? style_.heading : style_.body}; }

  MdFont current_font() const {
    // Code takes priority over bold, and bold over italic, so bold italic text is shown as bold
    // only.
    if (code_block_ || code_span_ > 0) return {MdFace::Mono, style_.code};
    const float size = heading_ ? style_.heading : style_.body;
    if (strong_ > 0) return {MdFace::Bold, size};
    if (emphasis_ > 0 || image_ > 0) return {MdFace::Oblique, size};
    return {MdFace::Regular, size};
  }

  MdInk current_ink() const {
    // Image ink takes priority over link ink, and link ink over code ink.
    if (image_ > 0) return MdInk::Image;
    if (!links_.empty()) return MdInk::Link;
    if (code_block_ || code_span_ > 0) return MdInk::Code;
    return MdInk::Text;
  }

  float right() const { return width_; }

  // The gap before a new block, unless it is the first thing of the text or of a list item.
  void open_block(float extra) {
    flush_line();
    if (suppress_gap_) {
      suppress_gap_ = false;
      return;
    }
    // No gap is added at the very top of the text.
    if (!out_.runs.empty() || y_ > 0) y_ += style_.item_spacing + extra;
  }

  void place_marker(float line_top, float line_height) {
    const MdFont font = body_font();
    const float w = measurer_.width(pending_marker_, font);
    const float h = measurer_.line_height(font);
    // The marker stands in the indent, right-aligned a gap before the text, with its bottom on the
    // line's bottom.
    out_.runs.push_back({pending_marker_, font, MdInk::Marker, left_ - kMarkerGap - w,
                         line_top + std::max(0.0f, line_height - h), w, h, -1});
    pending_marker_.clear();
  }

  void force_line_break() {
    if (line_.empty()) {
      // A break on an empty line still advances the pen by one line.
      y_ += measurer_.line_height(current_font());
      return;
    }
    flush_line();
  }

  void flush_line() {
    pending_space_ = false;
    x_ = left_;
    if (line_.empty()) return;
    float height = 0;
    for (const MdRun& run : line_) height = std::max(height, run.height);
    // A list item's marker stands on its first line, which is at least as tall as the marker.
    if (!pending_marker_.empty()) height = std::max(height, measurer_.line_height(body_font()));
    for (MdRun& run : line_) {
      // For example, runs 14 and 20 high give a line height of 20, and the 14-high run sits at y_
      // + 6.
      run.y = y_ + (height - run.height);  // runs of one line share their bottom
      out_.runs.push_back(std::move(run));
    }
    line_.clear();
    if (!pending_marker_.empty()) place_marker(y_, height);
    y_ += height;
  }

  // Adds `piece` to the current line (which has room for it, or is empty).
  void place(std::string_view piece, bool space_before) {
    const MdFont font = current_font();
    const MdInk ink = current_ink();
    const int link = links_.empty() ? -1 : links_.back();
    const float w = measurer_.width(piece, font);
    suppress_gap_ = false;
    if (!line_.empty()) {
      MdRun& last = line_.back();
      // A piece with the same font, ink and link extends the previous run, and the run's width is
      // recomputed from the pen.
      if (last.font == font && last.ink == ink && last.link == link) {
        if (space_before) last.text += ' ';
        last.text += piece;
        x_ += w;
        last.width = x_ - last.x;
        return;
      }
    }
    if (space_before) {
      // A blank between runs of different styles belongs to neither.
      x_ += measurer_.width(" ", font);
    }
    line_.push_back({std::string(piece), font, ink, x_, 0, w, measurer_.line_height(font), link});
    x_ += w;
  }

  // One word: on this line when it fits, else on the next; a word wider than a whole line is
  // cut between code points.
  void word(std::string_view w) {
    const MdFont font = current_font();
    const bool space = pending_space_ && !line_.empty();
    pending_space_ = false;
    const float space_width = space ? measurer_.width(" ", font) : 0.0f;
    const float width = measurer_.width(w, font);
    if (x_ + space_width + width <= right() || (line_.empty() && width <= right() - x_)) {
      place(w, space);
      return;
    }
    // A word that does not fit goes to a fresh line before it is tried again or cut.
    if (!line_.empty()) flush_line();
    while (!w.empty()) {
      if (measurer_.width(w, font) <= right() - x_) {
        place(w, false);
        return;
      }
      // At least one code point is taken even when it alone is wider than the line, so the loop
      // always progresses.
      std::size_t cut = utf8_length(static_cast<unsigned char>(w[0]));
      cut = std::min(cut, w.size());
      while (cut < w.size()) {
        const std::size_t next = std::min(w.size(), cut + utf8_length(static_cast<unsigned char>(w[cut])));
        if (measurer_.width(w.substr(0, next), font) > right() - x_) break;
        cut = next;
      }
      place(w.substr(0, cut), false);
      w.remove_prefix(cut);
      if (!w.empty()) flush_line();
    }
  }

  void words(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
      // Any run of blanks becomes a single pending space before the next word.
      if (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r') {
        pending_space_ = true;
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n' && text[end] != '\r') {
        ++end;
      }
      word(text.substr(i, end - i));
      i = end;
    }
  }

  // A code block keeps its lines and blanks; a line wider than the block is cut.
  void code_lines(std::string_view text) {
    while (!text.empty()) {
      const std::size_t newline = text.find('\n');
      std::string_view line = text.substr(0, newline);
      std::string expanded;
      for (char c : line) {
        if (c == '\t') {
          // A tab becomes four spaces, and carriage returns are dropped.
          expanded += "    ";
        } else if (c != '\r') {
          expanded += c;
        }
      }
      pending_space_ = false;
      // The whole code line is passed as one word, so its inner blanks survive and only an
      // over-wide line is cut.
      if (!expanded.empty()) word(expanded);
      if (newline == std::string_view::npos) break;
      force_line_break();
      text.remove_prefix(newline + 1);
    }
  }

  const char* input_begin_ = nullptr;
  const char* input_end_ = nullptr;
  float width_;
  const MarkdownMeasurer& measurer_;
  MarkdownStyle style_;
  MdLayout out_;
  std::vector<MdRun> line_;
  std::vector<Block> blocks_;
  std::vector<ListLevel> lists_;
  ListLevel fallback_list_;
  std::vector<int> links_;
  std::string pending_marker_;
  float x_ = 0;
  float y_ = 0;
  float left_ = 0;
  int strong_ = 0;
  int emphasis_ = 0;
  int image_ = 0;
  int code_span_ = 0;
  bool heading_ = false;
  bool code_block_ = false;
  bool pending_space_ = false;
  bool suppress_gap_ = false;
  bool items_started_ = false;
};

// Recovers the Layouter from md4c's user pointer.
Layouter& of(void* user) { return *static_cast<Layouter*>(user); }

}  // namespace

MdLayout layout_markdown(std::string_view text, float width, const MarkdownMeasurer& measurer,
                         const MarkdownStyle& style) {
  Layouter layouter(width, measurer, style);
  MD_PARSER parser{};
  parser.abi_version = 0;
  // With this flag md4c does not recognise raw HTML.
  parser.flags = MD_FLAG_NOHTML;
  parser.enter_block = [](MD_BLOCKTYPE type, void* detail, void* user) {
    of(user).enter_block(type, detail);
    // Returning 0 lets md4c continue parsing.
    return 0;
  };
  parser.leave_block = [](MD_BLOCKTYPE type, void*, void* user) {
    of(user).leave_block(type);
    return 0;
  };
  parser.enter_span = [](MD_SPANTYPE type, void* detail, void* user) {
    of(user).enter_span(type, detail);
    return 0;
  };
  parser.leave_span = [](MD_SPANTYPE type, void*, void* user) {
    of(user).leave_span(type);
    return 0;
  };
  parser.text = [](MD_TEXTTYPE type, const MD_CHAR* chars, MD_SIZE size, void* user) {
    of(user).text(type, of(user).within_input(chars, size));
    return 0;
  };
  // md4c's sizes are 32-bit; a longer text is laid out up to that size. md4c 0.4.8 can read,
  // and report text, a little past the end of its input: it is given a copy padded with zero
  // bytes, and every text it reports is cut at the input's end.
  const std::size_t size = std::min<std::size_t>(text.size(), 0x7FFFFFFF);
  std::string padded(text.substr(0, size));
  padded.append(kInputPadding, '\0');
  // The size given excludes the padding, so within_input cuts at the real end of the text.
  layouter.set_input(padded.data(), size);
  md_parse(padded.data(), static_cast<MD_SIZE>(size), &parser, &layouter);
  return layouter.finish();
}

bool link_may_open(std::string_view target) {
  auto starts_with_scheme = [&](std::string_view prefix) {
    if (target.size() <= prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      if (base::ascii_lower(target[i]) != prefix[i]) return false;
    }
    return true;
  };
  if (!starts_with_scheme("http://") && !starts_with_scheme("https://")) return false;
  for (char c : target) {
    const auto byte = static_cast<unsigned char>(c);
    // Blanks, control bytes and DEL anywhere in the target refuse it.
    if (byte <= 0x20 || byte == 0x7F) return false;
  }
  return true;
}

namespace {

// Texts longer than this many code points are laid out only up to it, followed by an ellipsis.
constexpr std::size_t kMostLaidOutCodePoints = 10000;

}  // namespace

std::size_t MarkdownCache::KeyHash::operator()(const Key& key) const {
  // The text is hashed by its storage address, combined with the width's hash.
  return std::hash<const void*>{}(key.text.data()) ^ (std::hash<float>{}(key.width) * 0x9E3779B97F4A7C15ull);
}

const MdLayout& MarkdownCache::layout(const base::SharedText& text, float width, const MarkdownMeasurer& measurer,
                                      const MarkdownStyle& style) {
  Key key{text, width};
  auto found = entries_.find(key);
  if (found == entries_.end()) {
    ++made_;
    const std::string_view head = base::utf8_head(text, kMostLaidOutCodePoints);
    // A text longer than the limit is laid out as its head followed by an ellipsis.
    MdLayout laid_out = head.size() == text.size()
                            ? layout_markdown(text, width, measurer, style)
                            : layout_markdown(std::string(head) + "\u2026", width, measurer, style);
    found = entries_.emplace(std::move(key), Entry{std::move(laid_out), true}).first;
  }
  // Marking the entry keeps it through the next end_frame.
  found->second.used = true;
  return found->second.layout;
}

// Drops every layout not requested since the previous call, then clears the marks of those kept.
// Call layout for each text shown in a frame, then end_frame once.
void MarkdownCache::end_frame() {
  std::erase_if(entries_, [](const auto& entry) { return !entry.second.used; });
  for (auto& entry : entries_) entry.second.used = false;
}

}  // namespace present
