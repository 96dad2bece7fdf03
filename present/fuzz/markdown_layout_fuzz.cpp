// Lays out arbitrary bytes as a comment's Markdown at a width taken from the input, and checks
// that every run stays inside the layout's height.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "present/markdown/markdown_layout.h"

namespace {

// Every byte 6 points wide (12-point text), so widths follow the text's length.
class ByteMeasurer final : public present::MarkdownMeasurer {
 public:
  float width(std::string_view text, present::MdFont font) const override {
    return static_cast<float>(text.size()) * font.size / 2;
  }
  float line_height(present::MdFont font) const override { return font.size + 2; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const float width = 1.0f + static_cast<float>(data[0]) * 2.0f;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const ByteMeasurer measurer;
  const present::MdLayout layout = present::layout_markdown(text, width, measurer);
  for (const present::MdRun& run : layout.runs) {
    if (run.y < 0 || run.y + run.height > layout.height + 0.01f) std::abort();
    if (run.link >= static_cast<int>(layout.links.size())) std::abort();
  }
  for (const std::string& link : layout.links) (void)present::link_may_open(link);
  return 0;
}
