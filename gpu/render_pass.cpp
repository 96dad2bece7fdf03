/*
 * Sets up and issues draws into a target. begin and begin_window bind the framebuffer, switch off
 * depth, stencil, culling, scissor and blending, open the colour mask and set a full viewport
 * before an optional clear; resume only records the size and leaves GL state alone. Draws follow
 * set_pipeline, then set_bind_group when the pipeline declares resources, then draw; set_pipeline
 * clears the bound flag, so a new pipeline needs its group again. Rectangles are flipped through
 * to_gl_rect using the pass height.
 */
#include "gpu/render_pass.h"

#include <fmt/format.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "gpu/clip_distances.h"
#include "gpu/orientation.h"

namespace gpu {
namespace {

// Puts this state in a known form so earlier drawing on the same context does not carry into the
// pass.
void reset_fixed_state(uint32_t width, uint32_t height) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
}

void clear_to(const Color& c) {
  glClearColor(c.r, c.g, c.b, c.a);
  glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace

base::Result<RenderPass> RenderPass::begin(Device& device, Texture& target, std::optional<Color> clear) {
  if (!target.render_target()) {
    return base::make_error(fmt::format("gpu: texture \"{}\" is not a render target", target.label()));
  }
  glBindFramebuffer(GL_FRAMEBUFFER, target.gl_framebuffer());
  reset_fixed_state(target.width(), target.height());
  if (clear) clear_to(*clear);
  return RenderPass(device, target.width(), target.height());
}

RenderPass RenderPass::begin_window(Device& device, uint32_t width, uint32_t height, std::optional<Color> clear) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  reset_fixed_state(width, height);
  if (clear) clear_to(*clear);
  return RenderPass(device, width, height);
}

RenderPass RenderPass::resume(Device& device, uint32_t width, uint32_t height) {
  return RenderPass(device, width, height);
}

void RenderPass::set_viewport(float x, float y, float width, float height) {
  // Values are rounded to whole pixels before flipping: y 10 and height 20 in a 100-row target
  // give GL y 70.
  const GlRect r = to_gl_rect(static_cast<int>(height_), static_cast<int>(std::lround(x)),
                              static_cast<int>(std::lround(y)), static_cast<int>(std::lround(width)),
                              static_cast<int>(std::lround(height)));
  // Negative sizes are clamped to 0.
  glViewport(r.x, r.y, std::max(r.width, 0), std::max(r.height, 0));
}

void RenderPass::set_scissor(int x, int y, int width, int height) {
  const GlRect r = to_gl_rect(static_cast<int>(height_), x, y, width, height);
  // Scissoring stays on for the rest of the pass; only the next begin or begin_window turns it
  // off.
  glEnable(GL_SCISSOR_TEST);
  glScissor(r.x, r.y, std::max(r.width, 0), std::max(r.height, 0));
}

void RenderPass::set_pipeline(const Pipeline& pipeline) {
  pipeline_ = &pipeline;
  bound_ = false;
  glUseProgram(pipeline.gl_program());
  // The empty vertex array replaces any mesh's array left bound, since draw builds geometry from
  // gl_VertexID alone.
  glBindVertexArray(device_->empty_vertex_array());
  set_clip_distances(0);
  if (pipeline.desc().blend == Blend::PremultipliedAlpha) {
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Premultiplied colour: the source is added at full weight over the target scaled by 1 −
    // source alpha, for alpha as well.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
}

base::Status RenderPass::set_bind_group(const BindGroup& group) {
  if (pipeline_ == nullptr) return base::make_error("gpu: a bind group needs a pipeline set first");
  const PipelineDesc& desc = pipeline_->desc();
  // Pipeline::create rejects repeated bindings, so equal counts plus a match for every declared
  // binding below leave no room for extra or repeated entries.
  if (group.textures.size() != desc.textures.size() || group.uniforms.size() != desc.uniforms.size()) {
    return base::make_error(fmt::format("gpu: pipeline \"{}\" takes {} textures and {} uniform buffers, the group has {} and {}",
                                        desc.label, desc.textures.size(), desc.uniforms.size(),
                                        group.textures.size(), group.uniforms.size()));
  }
  for (const auto& slot : desc.textures) {
    auto it = std::find_if(group.textures.begin(), group.textures.end(),
                           [&](const auto& entry) { return entry.first == slot.binding && entry.second; });
    if (it == group.textures.end()) {
      return base::make_error(fmt::format("gpu: pipeline \"{}\": no texture at binding {}", desc.label, slot.binding));
    }
  }
  for (const auto& slot : desc.uniforms) {
    auto it = std::find_if(group.uniforms.begin(), group.uniforms.end(),
                           [&](const auto& entry) { return entry.first == slot.binding && entry.second; });
    // Only a buffer smaller than its block is refused; larger ones are accepted.
    if (it == group.uniforms.end() || it->second->size() < slot.size) {
      return base::make_error(fmt::format("gpu: pipeline \"{}\": no uniform buffer of {} bytes at binding {}",
                                          desc.label, slot.size, slot.binding));
    }
  }
  for (const auto& [binding, texture] : group.textures) {
    // Binding N uses unit N, where the pipeline pointed that sampler; each unit gets the group's
    // sampler, or 0 to use the texture's own parameters.
    glActiveTexture(GL_TEXTURE0 + binding);
    glBindTexture(GL_TEXTURE_2D, texture->gl_texture());
    glBindSampler(binding, group.sampler ? group.sampler->gl_sampler() : 0);
  }
  // Unit 0 is left active for later texture binds.
  glActiveTexture(GL_TEXTURE0);
  for (const auto& [binding, buffer] : group.uniforms) {
    glBindBufferBase(GL_UNIFORM_BUFFER, binding, buffer->gl_buffer());
  }
  bound_ = true;
  return {};
}

base::Status RenderPass::draw(uint32_t vertex_count, uint32_t instance_count) {
  if (pipeline_ == nullptr) return base::make_error("gpu: draw without a pipeline");
  const PipelineDesc& desc = pipeline_->desc();
  // A pipeline with no textures or uniform blocks may draw without a bind group.
  if (!bound_ && (!desc.textures.empty() || !desc.uniforms.empty())) {
    return base::make_error(fmt::format("gpu: pipeline \"{}\" drawn without its bind group", desc.label));
  }
  const GLenum mode = desc.primitive == Primitive::TriangleStrip ? GL_TRIANGLE_STRIP : GL_TRIANGLES;
  // No vertex attributes are read; with TriangleStrip, 4 vertices make a quad of two triangles.
  glDrawArraysInstanced(mode, 0, static_cast<GLsizei>(vertex_count), static_cast<GLsizei>(instance_count));
  device_->check_errors(desc.label);
  return {};
}

}  // namespace gpu
