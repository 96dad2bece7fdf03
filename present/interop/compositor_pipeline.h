#pragma once
// The GPU objects every compositor shares, in the window and in the export alike: the
// bind-group layout, the pipeline built from the compositor shader, its sampler, and the bind
// group of one pane.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "gpu/buffer.h"
#include "gpu/device.h"
#include "gpu/pipeline.h"
#include "gpu/render_pass.h"
#include "gpu/sampler.h"
#include "present/interop/compositor_shader.h"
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

// Every program key a draw may take.
std::vector<CompositorProgramKey> compositor_program_keys();

// The compositor shader as programs sharing one bind-group layout, each drawing four-vertex
// strips without blending, specialised so a program holds only the branches its draws take:
// by projection, fisheye lens law and transfer class. A pane of two tracks is drawn as one
// quad per track, each clipped to the directions its track shows. Programs are compiled when
// a draw first needs them; each is used on the device's own thread only.
class CompositorPipeline {
 public:
  // Builds the program of flat SDR pictures; fails with the shader's own error, or when the
  // compiled block's member offsets differ from `PaneUniform`'s.
  static base::Result<std::shared_ptr<CompositorPipeline>> create(gpu::Device& device, std::string label,
                                                                  const gpu::BindGroupLayout& layout);

  // Draws `pane` with `group`'s textures and uniform into the pass's viewport. An unknown
  // projection code draws flat. Fails as `create` does when a program will not build.
  base::Status draw(gpu::RenderPass& pass, const PaneUniform& pane, const gpu::BindGroup& group) const;

  // The program of `key`, built on first use.
  base::Result<const gpu::Pipeline*> program(const CompositorProgramKey& key) const;

  const std::string& label() const { return label_; }

 private:
  struct Draw {
    CompositorProgramKey key;
    std::uint32_t instances;
  };
  static constexpr std::size_t kKeys = 5 * 2 * 3 * 3;

  CompositorPipeline(gpu::Device& device, std::string label, gpu::BindGroupLayout layout)
      : device_(&device), label_(std::move(label)), layout_(std::move(layout)) {}

  static std::size_t index_of(const CompositorProgramKey& key);
  // The draws showing `pane`, in order.
  static std::vector<Draw> draws_for(const PaneUniform& pane);

  gpu::Device* device_;
  std::string label_;
  gpu::BindGroupLayout layout_;
  // By `index_of` their key; empty until first used.
  mutable std::array<std::shared_ptr<gpu::Pipeline>, kKeys> programs_;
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
