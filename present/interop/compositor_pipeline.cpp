#include "present/interop/compositor_pipeline.h"

#include <fmt/format.h>

#include "present/interop/compositor_shader.h"
#include "present/interop/pane_uniform.h"

namespace present {
namespace {

constexpr const char* kBlock = "PaneUniform";

}  // namespace

std::optional<std::size_t> pane_uniform_offset(const gpu::Pipeline& program, const std::string& member) {
  const std::string name = std::string(kBlock) + "." + member;
  if (auto offset = program.uniform_offset(name)) return offset;
  return program.uniform_offset(name + "[0]");
}

gpu::BindGroupLayout compositor_bind_group_layout(gpu::Device&, std::string label) {
  return {std::move(label),
          {{kBindingY, "y_tex"}, {kBindingCbCr, "cbcr_tex"}, {kBindingY2, "y_tex2"}, {kBindingCbCr2, "cbcr_tex2"}},
          {{kBindingPane, kBlock, kPaneUniformSize}}};
}

base::Result<std::shared_ptr<CompositorPipeline>> CompositorPipeline::create(gpu::Device& device, std::string label,
                                                                             const gpu::BindGroupLayout& layout) {
  auto pipeline = std::make_shared<CompositorPipeline>();
  pipeline->label_ = std::move(label);
  const std::string vertex = compositor_vertex_source();
  for (std::uint32_t projection = 0; projection < kProjections; ++projection) {
    for (bool hdr : {false, true}) {
      gpu::PipelineDesc desc;
      desc.label = pipeline->label_;
      desc.vertex_source = vertex;
      desc.fragment_source = compositor_fragment_source(projection, hdr);
      desc.textures = layout.textures;
      // Only the two-track projections read the second track.
      const bool two_tracks = projection == std::uint32_t(ShaderProjection::GoproEac) ||
                              projection == std::uint32_t(ShaderProjection::FisheyePair);
      for (gpu::TextureSlot& slot : desc.textures) {
        slot.optional = !two_tracks && (slot.binding == kBindingY2 || slot.binding == kBindingCbCr2);
      }
      desc.uniforms = layout.uniforms;
      desc.primitive = gpu::Primitive::TriangleStrip;
      desc.blend = gpu::Blend::Replace;
      auto program = gpu::Pipeline::create(device, desc);
      if (!program) return std::move(program).take_error();
      for (const PaneUniformMember& member : pane_uniform_members()) {
        const auto offset = pane_uniform_offset(**program, member.name);
        if (offset != member.offset) {
          return base::make_error(fmt::format("gpu: pipeline \"{}\": {} member {} lies at offset {}, {} expected",
                                              desc.label, kBlock, member.name,
                                              offset ? fmt::format("{}", *offset) : std::string("?"), member.offset));
        }
      }
      pipeline->programs_[projection][hdr ? 1 : 0] = std::move(*program);
    }
  }
  return pipeline;
}

const gpu::Pipeline& CompositorPipeline::program_for(const PaneUniform& pane) const {
  const std::uint32_t projection = pane.projection < kProjections ? pane.projection : 0;
  const bool hdr = ((pane.color_id >> 4) & 3u) != 0;
  return *programs_[projection][hdr ? 1 : 0];
}

std::shared_ptr<gpu::Sampler> create_compositor_sampler(gpu::Device& device) {
  return gpu::Sampler::create(device, gpu::Filter::Linear);
}

gpu::BindGroup create_pane_bind_group(gpu::Device&, const gpu::BindGroupLayout&, const PlaneViews& planes,
                                      const PlaneViews& second, std::shared_ptr<gpu::Sampler> sampler,
                                      std::shared_ptr<gpu::Buffer> uniform) {
  gpu::BindGroup group;
  group.textures = {{kBindingY, planes.y}, {kBindingCbCr, planes.cbcr}, {kBindingY2, second.y},
                    {kBindingCbCr2, second.cbcr}};
  group.uniforms = {{kBindingPane, std::move(uniform)}};
  group.sampler = std::move(sampler);
  return group;
}

}  // namespace present
