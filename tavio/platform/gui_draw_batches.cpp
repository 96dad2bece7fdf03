#include "tavio/platform/gui_draw_batches.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>

namespace tavio::platform {
namespace {

struct Frame {
  ImVec2 offset;
  ImVec2 scale;
  int width = 0;
  int height = 0;
};

// Pixels from the target's top-left corner: [x0, x1) × [y0, y1) for a scissor box.
struct PixelBox {
  int x0, y0, x1, y1;
  bool operator==(const PixelBox&) const = default;
};

struct Bounds {
  float x0 = std::numeric_limits<float>::max();
  float y0 = std::numeric_limits<float>::max();
  float x1 = std::numeric_limits<float>::lowest();
  float y1 = std::numeric_limits<float>::lowest();
};

// The scissor box the OpenGL 3 back-end sets for `clip`, with its very arithmetic (floats,
// truncation toward zero, rows counted from the bottom); none when it skips the command.
std::optional<PixelBox> scissor_box(const ImVec4& clip, const Frame& frame) {
  const ImVec2 min((clip.x - frame.offset.x) * frame.scale.x, (clip.y - frame.offset.y) * frame.scale.y);
  const ImVec2 max((clip.z - frame.offset.x) * frame.scale.x, (clip.w - frame.offset.y) * frame.scale.y);
  if (max.x <= min.x || max.y <= min.y) return std::nullopt;
  const int x = static_cast<int>(min.x);
  const int y = static_cast<int>(static_cast<float>(frame.height) - max.y);
  const int width = static_cast<int>(max.x - min.x);
  const int height = static_cast<int>(max.y - min.y);
  return PixelBox{x, frame.height - y - height, x + width, frame.height - y};
}

// A triangle covers the pixels whose centres it contains; with its corners inside the box's
// edges every such centre is inside the box, so the scissor removes nothing from it.
bool inside(const Bounds& bounds, const PixelBox& box) {
  return bounds.x0 >= static_cast<float>(box.x0) && bounds.x1 <= static_cast<float>(box.x1) &&
         bounds.y0 >= static_cast<float>(box.y0) && bounds.y1 <= static_cast<float>(box.y1);
}

template <class T>
void append(ImVector<T>& to, const ImVector<T>& from) {
  if (from.Size == 0) return;
  const int at = to.Size;
  to.resize(at + from.Size);
  std::memcpy(to.Data + at, from.Data, sizeof(T) * static_cast<size_t>(from.Size));
}

}  // namespace

ImDrawData* GuiDrawBatches::regroup(ImDrawData* data) {
  Frame frame;
  frame.offset = data->DisplayPos;
  frame.scale = data->FramebufferScale;
  frame.width = static_cast<int>(data->DisplaySize.x * data->FramebufferScale.x);
  frame.height = static_cast<int>(data->DisplaySize.y * data->FramebufferScale.y);
  constexpr size_t kIndexReach = size_t{std::numeric_limits<ImDrawIdx>::max()} + 1;
  if (data->CmdListsCount == 0 || frame.width <= 0 || frame.height <= 0 ||
      static_cast<size_t>(data->TotalVtxCount) > kIndexReach) {
    return data;
  }
  const ImVec4 whole(frame.offset.x, frame.offset.y, frame.offset.x + data->DisplaySize.x,
                     frame.offset.y + data->DisplaySize.y);
  const std::optional<PixelBox> whole_box = scissor_box(whole, frame);

  list_.CmdBuffer.resize(0);
  list_.VtxBuffer.resize(0);
  list_.IdxBuffer.resize(0);
  list_.VtxBuffer.reserve(data->TotalVtxCount);
  list_.IdxBuffer.reserve(data->TotalIdxCount);
  // The box and clip rectangle of the last draw command, whose scissor is then in force; none
  // after a callback.
  bool in_force = false;
  PixelBox current{};
  ImVec4 current_clip;
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList& from = *data->CmdLists[n];
    const auto first_vertex = static_cast<unsigned>(list_.VtxBuffer.Size);
    append(list_.VtxBuffer, from.VtxBuffer);
    for (const ImDrawCmd& command : from.CmdBuffer) {
      if (command.UserCallback != nullptr) {
        ImDrawCmd kept = command;
        kept.VtxOffset = 0;
        kept.IdxOffset = static_cast<unsigned>(list_.IdxBuffer.Size);
        kept.ElemCount = 0;
        list_.CmdBuffer.push_back(kept);
        in_force = false;
        continue;
      }
      const std::optional<PixelBox> own = scissor_box(command.ClipRect, frame);
      if (!own || command.ElemCount == 0) continue;  // the back-end draws nothing for it

      const auto first_index = static_cast<unsigned>(list_.IdxBuffer.Size);
      const unsigned shift = first_vertex + command.VtxOffset;
      Bounds bounds;
      for (unsigned i = 0; i < command.ElemCount; ++i) {
        const auto index = static_cast<ImDrawIdx>(from.IdxBuffer[static_cast<int>(command.IdxOffset + i)] + shift);
        list_.IdxBuffer.push_back(index);
        const ImVec2 pos = list_.VtxBuffer[index].pos;
        const float x = (pos.x - frame.offset.x) * frame.scale.x;
        const float y = (pos.y - frame.offset.y) * frame.scale.y;
        bounds.x0 = std::min(bounds.x0, x);
        bounds.x1 = std::max(bounds.x1, x);
        bounds.y0 = std::min(bounds.y0, y);
        bounds.y1 = std::max(bounds.y1, y);
      }

      // A command the scissor removes nothing from is drawn under the box in force, else under
      // the whole target.
      ImVec4 clip = command.ClipRect;
      PixelBox box = *own;
      if (inside(bounds, *own)) {
        if (in_force && inside(bounds, current)) {
          box = current;
        } else if (whole_box) {
          clip = whole;
          box = *whole_box;
        }
      }
      if (in_force && current == box) {
        ImDrawCmd& last = list_.CmdBuffer.back();
        if (last.TextureId == command.TextureId) {
          last.ElemCount += command.ElemCount;
          continue;
        }
        clip = current_clip;
      }
      ImDrawCmd drawn;
      drawn.ClipRect = clip;
      drawn.TextureId = command.TextureId;
      drawn.IdxOffset = first_index;
      drawn.ElemCount = command.ElemCount;
      list_.CmdBuffer.push_back(drawn);
      in_force = true;
      current = box;
      current_clip = clip;
    }
  }
  regrouped_ = *data;
  regrouped_.CmdListsCount = 1;
  regrouped_.CmdLists = &list_address_;
  regrouped_.TotalIdxCount = list_.IdxBuffer.Size;
  return &regrouped_;
}

}  // namespace tavio::platform
