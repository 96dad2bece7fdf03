#pragma once
// Keeps the GL state that this layer's drawing changes and puts it back when it goes out of
// scope, so a draw can run inside another renderer's pass (a GUI paint callback) without
// disturbing it.

#include <array>

#include "gpu/clip_distances.h"
#include "gpu/pipeline.h"

namespace gpu {

class SavedState {
 public:
  SavedState();
  ~SavedState();
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;

 private:
  int framebuffer_ = 0;
  int program_ = 0;
  int vertex_array_ = 0;
  int array_buffer_ = 0;
  int active_texture_ = 0;
  int uniform_buffer_ = 0;
  std::array<int, kMaxBindings> textures_{};
  std::array<int, kMaxBindings> samplers_{};
  std::array<int, kMaxBindings> uniform_buffers_{};
  std::array<int, 4> viewport_{};
  std::array<int, 4> scissor_box_{};
  bool scissor_ = false;
  bool blend_ = false;
  bool depth_ = false;
  bool stencil_ = false;
  bool cull_ = false;
  std::array<bool, kMaxClipDistances> clip_distances_{};
  std::array<int, 4> blend_func_{};
  std::array<int, 2> blend_equation_{};
};

}  // namespace gpu
