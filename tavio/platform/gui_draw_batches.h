#pragma once
// A GUI pass's draw data regrouped into fewer draw calls that draw exactly the same pixels.
//
// Every change of the scissor rectangle between two draw calls costs a software OpenGL driver
// a fresh copy of its whole fragment state (tens of kilobytes), and the toolkit gives every
// window and child window two or more clip rectangles. Most of its
// commands lie wholly inside their clip rectangle, where the scissor removes nothing; those are
// drawn under the rectangle already in force (or the whole target), and neighbouring commands
// that then share rectangle and texture become one draw call. The lists are joined into one so
// commands of different windows can share a call too, and the vertices are uploaded once.

#include <imgui.h>

namespace tavio::platform {

class GuiDrawBatches {
 public:
  GuiDrawBatches() : list_(nullptr) {}
  GuiDrawBatches(const GuiDrawBatches&) = delete;
  GuiDrawBatches& operator=(const GuiDrawBatches&) = delete;

  // `data` regrouped, valid until the next call; `data` itself when it cannot be (more vertices
  // than 16-bit indices reach, or nothing to draw). Callbacks keep their place, clip rectangle
  // and order.
  ImDrawData* regroup(ImDrawData* data);

 private:
  ImDrawList list_;
  ImDrawList* list_address_ = &list_;
  ImDrawData regrouped_;
};

}  // namespace tavio::platform
