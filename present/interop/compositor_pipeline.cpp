#include "present/interop/compositor_pipeline.h"

#include <fmt/format.h>

#include "present/interop/compositor_shader.h"
#include "present/interop/pane_uniform.h"

namespace present {
namespace {

constexpr const char* kBlock = "PaneUniform";

// Where the compiled program put a member of the block (arrays answer to their first element).
std::optional<std::size_t> member_offset(const gpu::Pipeline& pipeline, const std::string& member) {
  const std::string name = std::string(kBlock) + "." + member;
  if (auto offset = pipeline.uniform_offset(name)) return offset;
  return pipeline.uniform_offset(name + "[0]");
}

}  // namespace

gpu::BindGroupLayout compositor_bind_group_layout(gpu::Device&, std::string label) {
  return {std::move(label),
          {{kBindingY, "y_tex"}, {kBindingCbCr, "cbcr_tex"}, {kBindingY2, "y_tex2"}, {kBindingCbCr2, "cbcr_tex2"}},
          {{kBindingPane, kBlock, kPaneUniformSize}}};
}

base::Result<std::shared_ptr<gpu::Pipeline>> create_compositor_pipeline(gpu::Device& device, std::string label,
                                                                        const gpu::BindGroupLayout& layout) {
  gpu::PipelineDesc desc;
  desc.label = std::move(label);
  desc.vertex_source = compositor_vertex_source();
  desc.fragment_source = compositor_fragment_source();
  desc.textures = layout.textures;
  desc.uniforms = layout.uniforms;
  desc.primitive = gpu::Primitive::TriangleStrip;
  desc.blend = gpu::Blend::Replace;
  auto pipeline = gpu::Pipeline::create(device, desc);
  if (!pipeline) return pipeline;
  for (const PaneUniformMember& member : pane_uniform_members()) {
    const auto offset = member_offset(**pipeline, member.name);
    if (offset != member.offset) {
      return base::make_error(fmt::format("gpu: pipeline \"{}\": {} member {} lies at offset {}, {} expected",
                                          desc.label, kBlock, member.name,
                                          offset ? fmt::format("{}", *offset) : std::string("?"), member.offset));
    }
  }
  return pipeline;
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
