/*
 * Stands in for an overlay painter in tests. fill_rect and text append a PaintOp to ops in call
 * order, so a test can check both what was drawn and how it stacks. text_width logs each query in
 * measured and answers without any font. texts() and rects() walk ops and copy out one kind,
 * keeping the order. Nothing is ever cleared, so a test that paints twice sees both passes.
 */
#pragma once
// An overlay painter that paints nothing: it records every shape in order and measures text
// deterministically (every byte `per_point` wide per point of size).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "present/overlay/overlay_painter.h"

namespace present::testing_support {

struct PaintedRect {
  float x0, y0, x1, y1;
  std::uint8_t radius;
  PaintColour colour;
};

struct PaintedText {
  float x, y;
  TextAnchor anchor;
  std::string text;
  OverlayFont font;
  PaintColour colour;
};

// Only the member matching kind is filled; the other stays value-initialised.
struct PaintOp {
  enum class Kind { Rect, Text } kind;
  PaintedRect rect{};
  PaintedText text{};
};

class RecordingPainter : public OverlayPainter {
 public:
  explicit RecordingPainter(FontFamily family = FontFamily::Overlay, float per_point = 0.6f)
      : family_(family), per_point_(per_point) {}

  FontFamily overlay_family() override { return family_; }
  float text_width(std::string_view text, const OverlayFont& font) const override {
    measured.push_back({std::string(text), font});
    // Width counts bytes, not characters: "abc" at size 10 with the default per_point of 0.6 gives
    // 3 × 10 × 0.6 = 18.
    return static_cast<float>(text.size()) * font.size * per_point_;
  }
  void fill_rect(float x0, float y0, float x1, float y1, std::uint8_t radius, PaintColour colour) override {
    ops.push_back({PaintOp::Kind::Rect, {x0, y0, x1, y1, radius, colour}, {}});
  }
  void text(float x, float y, TextAnchor anchor, std::string_view text, const OverlayFont& font,
            PaintColour colour) override {
    ops.push_back({PaintOp::Kind::Text, {}, {x, y, anchor, std::string(text), font, colour}});
  }

  std::vector<PaintedText> texts() const {
    std::vector<PaintedText> out;
    for (const PaintOp& op : ops)
      if (op.kind == PaintOp::Kind::Text) out.push_back(op.text);
    return out;
  }
  std::vector<PaintedRect> rects() const {
    std::vector<PaintedRect> out;
    for (const PaintOp& op : ops)
      if (op.kind == PaintOp::Kind::Rect) out.push_back(op.rect);
    return out;
  }

  std::vector<PaintOp> ops;
  struct Measure {
    std::string text;
    OverlayFont font;
  };
  // Mutable so that the const text_width can record its queries.
  mutable std::vector<Measure> measured;

 private:
  FontFamily family_;
  float per_point_;
};

}  // namespace present::testing_support
