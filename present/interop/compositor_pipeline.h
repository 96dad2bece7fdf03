#pragma once
// The GPU objects every compositor shares, in the window and in the export alike: the
// bind-group layout, the pipeline built from the compositor shader, its sampler, and the bind
// group of one pane.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "gpu/buffer.h"
#include "gpu/device.h"
#include "gpu/pipeline.h"
#include "gpu/render_pass.h"
#include "gpu/sampler.h"
#include "present/interop/frame_planes.h"
#include "present/interop/pane_uniform.h"

namespace present {

// Binding numbers of the compositor's layout.
inline constexpr std::uint32_t kBindingY = 0;
inline constexpr std::uint32_t kBindingCbCr = 1;
inline constexpr std::uint32_t kBindingPane = 3;
inline constexpr std::uint32_t kBindingY2 = 4;
inline constexpr std::uint32_t kBindingCbCr2 = 5;

// Textures `y_tex` 0, `cbcr_tex` 1, `y_tex2` 4, `cbcr_tex2` 5 and the `PaneUniform` block at 3;
// the pipeline's filtering sampler stands for binding 2.
gpu::BindGroupLayout compositor_bind_group_layout(gpu::Device& device, std::string label);

// The compositor shader as programs sharing one bind-group layout, each drawing four-vertex
// strips without blending: one program per projection code for SDR frames and one for frames
// of any transfer class, so a program holds only the branches its panes can take.
class CompositorPipeline {
 public:
  // Builds every program; fails with the shader's own error, or when a compiled block's member
  // offsets differ from `PaneUniform`'s.
  static base::Result<std::shared_ptr<CompositorPipeline>> create(gpu::Device& device, std::string label,
                                                                  const gpu::BindGroupLayout& layout);

  // The program that draws `pane`: by its projection (an unknown code draws flat) and its
  // frame's transfer class.
  const gpu::Pipeline& program_for(const PaneUniform& pane) const;

  const std::string& label() const { return label_; }

 private:
  static constexpr std::uint32_t kProjections = 5;

  std::string label_;
  // By projection code, SDR first.
  std::array<std::array<std::shared_ptr<gpu::Pipeline>, 2>, kProjections> programs_;
};

// Where a compiled program put a member of the `PaneUniform` block (an array answers to its
// first element).
std::optional<std::size_t> pane_uniform_offset(const gpu::Pipeline& program, const std::string& member);

// Linear filtering, clamp to edge, no mipmaps.
std::shared_ptr<gpu::Sampler> create_compositor_sampler(gpu::Device& device);

// A pane's textures, sampler and uniform buffer at the layout's bindings. A pane without a
// second track passes the dummy planes as `second`.
gpu::BindGroup create_pane_bind_group(gpu::Device& device, const gpu::BindGroupLayout& layout,
                                      const PlaneViews& planes, const PlaneViews& second,
                                      std::shared_ptr<gpu::Sampler> sampler, std::shared_ptr<gpu::Buffer> uniform);

}  // namespace present
