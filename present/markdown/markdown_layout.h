#pragma once
// A comment's CommonMark text laid out as positioned runs of text for a given width: parsed by
// md4c (raw HTML off), wrapped at blanks, with headings, emphasis, lists, quotes, code and
// rules. Pictures are never loaded: an image is its alternative text. Links keep their target
// for the caller, which decides whether one may be opened (`link_may_open`).
//
// Nothing here draws: the GUI paints the runs and shapes, measuring text through
// `MarkdownMeasurer`, so the layout can be worked out and tested without a window.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/shared_text.h"

namespace present {

enum class MdFace : std::uint8_t { Regular, Bold, Oblique, Mono };

struct MdFont {
  MdFace face = MdFace::Regular;
  float size = 12.0f;
  bool operator==(const MdFont&) const = default;
};

class MarkdownMeasurer {
 public:
  virtual ~MarkdownMeasurer() = default;
  // The width in points of `text` on one line.
  virtual float width(std::string_view text, MdFont font) const = 0;
  // The height of one line.
  virtual float line_height(MdFont font) const = 0;
};

struct MarkdownStyle {
  float body = 12.0f;
  float heading = 16.0f;
  float code = 11.0f;
  float item_spacing = 2.0f;
};

// What a run's text is, for its colour.
enum class MdInk : std::uint8_t { Text, Link, Code, Image, Marker };

struct MdRun {
  std::string text;
  MdFont font;
  MdInk ink = MdInk::Text;
  float x = 0;  // top left, relative to the layout's origin
  float y = 0;
  float width = 0;
  float height = 0;
  int link = -1;  // index into `MdLayout::links`, -1 when the run is no link
};

enum class MdShapeKind : std::uint8_t { Rule, CodeBackground, QuoteBar };

struct MdShape {
  MdShapeKind kind = MdShapeKind::Rule;
  float x0 = 0;
  float y0 = 0;
  float x1 = 0;
  float y1 = 0;
};

struct MdLayout {
  std::vector<MdRun> runs;
  std::vector<MdShape> shapes;
  std::vector<std::string> links;  // the targets, as written in the text
  float width = 0;                 // the width it was laid out for
  float height = 0;
};

MdLayout layout_markdown(std::string_view text, float width, const MarkdownMeasurer& measurer,
                         const MarkdownStyle& style = {});

// Only web addresses are opened: "http://" or "https://" (scheme in any case) with something
// after it and no blanks or control characters.
bool link_may_open(std::string_view target);

// The layouts of one pane's comment texts by text and width. Entries not asked for since the
// previous `end_frame` are dropped then, so the cache holds what is on screen. A text is known
// by its buffer, not by its content: finding the layout of a comment megabytes long neither
// hashes nor copies it, and the entry holds the buffer, so no other text can take its place.
// A text longer than 10,000 code points, more than a pane shows at once, is laid out (and so
// drawn) only in its first 10,000 followed by "…": a comment hundreds of MB long would take
// minutes to lay out and more memory than the machine has to draw.
class MarkdownCache {
 public:
  const MdLayout& layout(const base::SharedText& text, float width, const MarkdownMeasurer& measurer,
                         const MarkdownStyle& style = {});
  // A text without a buffer of its own would be a new entry on every call.
  const MdLayout& layout(std::string_view text, float width, const MarkdownMeasurer& measurer,
                         const MarkdownStyle& style = {}) = delete;
  void end_frame();
  std::size_t size() const { return entries_.size(); }
  // Layouts computed (not found in the cache) since the cache was made.
  std::uint64_t layouts_made() const { return made_; }

 private:
  struct Key {
    base::SharedText text;
    float width = 0;
    bool operator==(const Key& other) const {
      return width == other.width &&
             (text.shares_buffer_with(other.text) || (text.empty() && other.text.empty()));
    }
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };
  struct Entry {
    MdLayout layout;
    bool used = true;
  };
  std::unordered_map<Key, Entry, KeyHash> entries_;
  std::uint64_t made_ = 0;
};

}  // namespace present
